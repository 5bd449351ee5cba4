#include "platform/ui/appicon.h"

#include "platform/ui/fonts.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace ts::ui {

QPixmap appPixmap()
{
    // Few flat colours, as a 16-colour icon would have: a green turf badge with a white rail and the
    // letters in dark blue on a light yellow plate.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0, 128, 0));
    p.drawRect(0, 0, 31, 31);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(2, 26, 29, 26);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 224));
    p.drawRect(3, 3, 25, 19);
    QFont f = font(Gothic, 11, true);
    f.setPixelSize(16);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(QColor(0, 0, 192));
    p.drawText(QRect(3, 3, 26, 20), Qt::AlignCenter, u"TS"_s);
    p.end();
    return pm;
}

QIcon appIcon()
{
    static const QIcon icon(appPixmap());
    return icon;
}

} // namespace ts::ui
