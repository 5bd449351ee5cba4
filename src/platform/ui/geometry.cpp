#include "platform/ui/geometry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace ts::ui {

void alignOutline(QPainter& p, int width)
{
    if (p.device()->devicePixelRatioF() > 1 && width % 2 == 1)
        p.translate(0.5, 0.5);
}

void setFixedTwips(QWidget* w, int width, int height) { w->setFixedSize(size(width, height)); }

void placeOnScreen(QWidget* w, double xDiv, double yDiv)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const QSize frame = w->frameGeometry().size().expandedTo(w->size());
    w->move(avail.left() + int((avail.width() - frame.width()) / xDiv),
            avail.top() + int((avail.height() - frame.height()) / yDiv));
}

} // namespace ts::ui
