#pragma once
// Putting a file in place only where none is: for files the user may already have (settings, reference
// files, downloaded archives), which must never be replaced.
#include "platform/datatree.h"

#include <functional>

namespace ts::fs {

// `write` fills a temporary file beside `target` (its path is passed in); the file is then renamed to
// `target` unless something is there by then. TargetExists leaves `target` as it was.
Move createNew(const QString& target, const std::function<bool(const QString& temporary)>& write);

} // namespace ts::fs
