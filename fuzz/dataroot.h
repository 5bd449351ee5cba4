#pragma once
// The scratch data root of the targets that read through it.
#include "platform/datatree.h"

#include <QDir>

namespace ts::fuzz {

// Makes `dir` the data root. The working directory goes back to where it was: libFuzzer reads and
// writes its corpus by the relative paths it was given.
inline bool setDataRoot(const QString& dir)
{
    const QString previous = QDir::currentPath();
    const bool set = QDir().mkpath(dir) && root::set(dir);
    return QDir::setCurrent(previous) && set;
}

} // namespace ts::fuzz
