#include "platform/ui/canvas.h"

#include "platform/ui/geometry.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace ts::ui {

Canvas::Canvas(QWidget* owner, QColor background)
    : QObject(owner)
    , m_owner(owner)
    , m_size(owner->size().expandedTo(QSize(1, 1)))
    , m_background(background)
{
    owner->installEventFilter(this);
}

void Canvas::add(std::function<void(QPainter&)> step)
{
    m_steps.push_back(std::move(step));
    m_painted = QPixmap();
    m_owner->update();
}

void Canvas::line(int x1, int y1, int x2, int y2, QColor color)
{
    add([=, width = m_lineWidth](QPainter& p) {
        alignOutline(p, width);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(pt(x1, y1), pt(x2, y2));
    });
}

void Canvas::box(int x1, int y1, int x2, int y2)
{
    // A rectangle of size (w, h) is stroked over w + 1 by h + 1 pixels: the outline then lies on
    // both corners, where lines drawn between them would lie.
    const QPoint first = pt(std::min(x1, x2), std::min(y1, y2));
    const QPoint second = pt(std::max(x1, x2), std::max(y1, y2));
    add([rect = QRect(first, QSize(second.x() - first.x(), second.y() - first.y())), fill = m_fill,
         width = m_lineWidth](QPainter& p) {
        alignOutline(p, width);
        p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(fill);
        p.drawRect(rect);
    });
}

void Canvas::circle(int cx, int cy, int radius)
{
    add([=, fill = m_fill, width = m_lineWidth](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, width));
        p.setBrush(fill);
        p.drawEllipse(QPointF(px(cx), px(cy)), radius / double(TwipsPerPixel), radius / double(TwipsPerPixel));
    });
}

void Canvas::text(int x, int y, const QString& s, const QFont& font, QColor color)
{
    add([=](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(color);
        const QFontMetrics fm(font);
        p.drawText(QPoint(px(x), px(y) + fm.ascent()), s);
    });
}

QPixmap Canvas::pixmap(qreal ratio) const
{
    if (!m_painted.isNull() && m_painted.devicePixelRatio() == ratio)
        return m_painted;
    QPixmap out(m_size * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(m_background);
    for (const auto& step : m_steps) {
        QPainter p(&out);
        step(p);
    }
    m_painted = out;
    return out;
}

bool Canvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::Paint) {
        QPainter p(m_owner);
        p.drawPixmap(0, 0, pixmap(m_owner->devicePixelRatioF()));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ts::ui
