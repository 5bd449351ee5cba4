#pragma once
// Putting a file in place only where none is: for files the user may already have (settings, reference
// files, downloaded archives), which must never be replaced.
#include "platform/datatree.h"

namespace ts::fs {

// `bytes` go to a temporary file beside `target` (temporaryPattern), which is then renamed to
// `target` unless something is there by then; every step is checked, and Failed (with the reason)
// or TargetExists leaves `target` as it was and no temporary file behind.
Move createNew(const QString& target, const QByteArray& bytes);

} // namespace ts::fs
