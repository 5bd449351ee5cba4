#include "platform/ui/canvas.h"

#include "platform/ui/geometry.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace ts::ui {

Canvas::Canvas(QWidget* owner, QColor background)
    : QObject(owner)
    , m_owner(owner)
    , m_pixmap(owner->size().expandedTo(QSize(1, 1)))
{
    m_pixmap.fill(background);
    owner->installEventFilter(this);
}

void Canvas::line(int x1, int y1, int x2, int y2, QColor color)
{
    QPainter p(&m_pixmap);
    p.setPen(QPen(color, m_lineWidth, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(pt(x1, y1), pt(x2, y2));
    m_owner->update();
}

void Canvas::box(int x1, int y1, int x2, int y2)
{
    QPainter p(&m_pixmap);
    p.setPen(QPen(Qt::black, m_lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(m_fill);
    // A rectangle of size (w, h) is stroked over w + 1 by h + 1 pixels: the outline then lies on
    // both corners, where lines drawn between them would lie.
    const QPoint first = pt(std::min(x1, x2), std::min(y1, y2));
    const QPoint second = pt(std::max(x1, x2), std::max(y1, y2));
    p.drawRect(QRect(first, QSize(second.x() - first.x(), second.y() - first.y())));
    m_owner->update();
}

void Canvas::circle(int cx, int cy, int radius)
{
    QPainter p(&m_pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, m_lineWidth));
    p.setBrush(m_fill);
    p.drawEllipse(QPointF(px(cx), px(cy)), radius / double(TwipsPerPixel), radius / double(TwipsPerPixel));
    m_owner->update();
}

void Canvas::text(int x, int y, const QString& s, const QFont& font, QColor color)
{
    QPainter p(&m_pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    const QFontMetrics fm(font);
    p.drawText(QPoint(px(x), px(y) + fm.ascent()), s);
    m_owner->update();
}

bool Canvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::Paint) {
        QPainter p(m_owner);
        p.drawPixmap(0, 0, m_pixmap);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ts::ui
