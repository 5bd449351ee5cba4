#include "platform/ui/geometry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

void placeBeside(QWidget* w, QWidget* anchor)
{
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int Gap = 4;
    // The size it will show at: polished, its layout's minimum applied.
    w->ensurePolished();
    if (w->layout())
        w->layout()->activate();
    w->resize(w->size().expandedTo(w->minimumSizeHint()));
    const QRect avail = screen->availableGeometry();
    const QRect a = anchor->frameGeometry();
    const QSize frame = w->frameGeometry().size().expandedTo(w->size());
    const int top = std::clamp(a.top(), avail.top(), std::max(avail.top(), avail.top() + avail.height() - frame.height()));
    int left = 0;
    if (a.left() + a.width() + Gap + frame.width() <= avail.left() + avail.width()) {
        left = a.left() + a.width() + Gap;
    } else if (a.left() - Gap - frame.width() >= avail.left()) {
        left = a.left() - Gap - frame.width();
    } else {
        left = std::max(avail.left(), avail.left() + avail.width() - frame.width());
        if (a.width() + Gap + frame.width() <= avail.width())
            anchor->move(avail.left(), a.top());
    }
    w->move(left, top);
}

} // namespace ts::ui
