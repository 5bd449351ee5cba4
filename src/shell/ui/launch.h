#pragma once
// What the windowed program does at launch before the usual start: it offers to lay out a missing
// data root.
#include <QString>

namespace ts::shell {

// True when `dir` can serve as the data root, after asking (OK/Cancel) to lay it out when it cannot
// and doing so on OK. False on Cancel or when it could not be made (that is reported).
bool offerDataRoot(const QString& dir);
} // namespace ts::shell
