#pragma once
// A window's persistent drawing: what the original drew on a window surface at creation, kept and
// painted under the window's controls on every repaint. Coordinates are twips.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace ts::ui {

class Canvas : public QObject {
public:
    // Sized to the widget's client area, filled with `background`, painted under its children.
    Canvas(QWidget* owner, QColor background);

    void setFillColor(QColor c) { m_fill = c; }
    void setLineWidth(int pixels) { m_lineWidth = pixels; }

    void line(int x1, int y1, int x2, int y2, QColor color);
    // A rectangle with a black outline filled with the fill colour, from its first corner to its
    // second, both included.
    void box(int x1, int y1, int x2, int y2);
    // The same given as left, top, width, height.
    void boxAt(int left, int top, int width, int height) { box(left, top, left + width, top + height); }
    // A circle with a black outline filled with the fill colour.
    void circle(int cx, int cy, int radius);
    // Text with a transparent background, its top-left corner at (x, y).
    void text(int x, int y, const QString& s, const QFont& font, QColor color);

    // The drawing at a device pixel ratio: at 1 one pixel a logical pixel, at 2 the same lines, boxes
    // and text drawn at twice the resolution rather than scaled up.
    QPixmap pixmap(qreal ratio = 1) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The drawing is kept as its steps and painted anew for the ratio of the screen shown on.
    void add(std::function<void(QPainter&)> step);

    QWidget* m_owner;
    QSize m_size;
    QColor m_background;
    std::vector<std::function<void(QPainter&)>> m_steps;
    mutable QPixmap m_painted; // the last painting, at its ratio
    QColor m_fill = Qt::white;
    int m_lineWidth = 1;
};

} // namespace ts::ui
