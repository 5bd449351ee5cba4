#pragma once
// The program icon, shared by every window: a 32 x 32 "TS" drawn in code.
#include <QIcon>
#include <QPixmap>

namespace ts::ui {

// The icon as drawn, 32 x 32 pixels.
QPixmap appPixmap();
QIcon appIcon();

} // namespace ts::ui
