#include "icon.h"

#include <QPainter>
#include <QPixmap>

namespace ts::installer {

QIcon programIcon()
{
    // A distribution disk with an arrow into the hard disk below it.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor navy(0, 0, 128), silver(192, 192, 192), gray(128, 128, 128), white(255, 255, 255),
        red(255, 0, 0), green(0, 128, 0);
    p.fillRect(4, 0, 20, 20, navy);       // disk
    p.fillRect(9, 0, 10, 6, silver);      // shutter
    p.fillRect(15, 1, 3, 4, navy);
    p.fillRect(7, 10, 14, 10, white);     // label
    p.fillRect(8, 12, 12, 1, red);
    p.fillRect(8, 15, 12, 1, gray);
    p.fillRect(24, 8, 4, 10, green);      // arrow
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPolygon(QPolygon({{21, 17}, {31, 17}, {26, 23}}));
    p.fillRect(2, 24, 30, 8, gray);       // hard disk
    p.fillRect(3, 25, 28, 6, silver);
    p.fillRect(26, 27, 3, 2, red);
    return QIcon(pixmap);
}

} // namespace ts::installer
