#pragma once
// The original measured windows in twips (1/1440 inch): 15 twips a logical pixel at 96 dpi.
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;
class QWidget;

namespace ts::ui {

constexpr int TwipsPerPixel = 15;
constexpr int px(int twips) { return (twips >= 0 ? twips + TwipsPerPixel / 2 : twips - TwipsPerPixel / 2) / TwipsPerPixel; }
constexpr QPoint pt(int x, int y) { return {px(x), px(y)}; }
constexpr QSize size(int w, int h) { return {px(w), px(h)}; }
constexpr QRect rect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

// Sets `p` up for outlines of `width` pixels without antialiasing. At one device pixel a pixel an
// outline of an odd width lies from its point to the right and below; at a higher pixel ratio the
// painter centres it on the point: half a pixel right and down puts it where it lies at 1.
void alignOutline(QPainter& p, int width);

// Fixes the window's client size (twips) and forbids resizing.
void setFixedTwips(QWidget* w, int width, int height);
// left = (screen width - window width) / xDiv, top = (screen height - window height) / yDiv.
void placeOnScreen(QWidget* w, double xDiv, double yDiv);
// Places `w` beside `anchor` on its screen, top edges level: to its right when there is room, else
// to its left, else at the screen's right edge, with `anchor` moved to the left edge when that
// makes room for both.
void placeBeside(QWidget* w, QWidget* anchor);

} // namespace ts::ui
