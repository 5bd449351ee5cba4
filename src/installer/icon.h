#pragma once
#include <QIcon>

namespace ts::installer {
// The installer's icon: a 32 × 32 picture in the sixteen standard colours.
QIcon programIcon();
} // namespace ts::installer
