/*
 * Turns a WindowDesign into a window ready to receive its controls. Font, palette, size and canvas
 * go to the client widget: a new central widget for a QMainWindow, otherwise the window itself.
 * The position comes last because it depends on the finished size.
 */
#include "platform/ui/window.h"

#include "platform/ui/canvas.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"

#include <QLayout>
#include <QMainWindow>
#include <QPalette>

namespace ts::ui {

WindowParts setUp(QWidget* window, const WindowDesign& d)
{
    window->setObjectName(d.name);
    window->setWindowTitle(d.caption);
    window->setAttribute(Qt::WA_DeleteOnClose);

    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* client = window;
    if (main) {
        // The menu bar sits above the designed client area, which keeps its full size.
        client = new QWidget(main);
        client->setObjectName(d.name + u"Client");
        main->setCentralWidget(client);
    }
    if (d.font.family)
        client->setFont(font(d.font.family, d.font.points, d.font.bold));
    if (d.text.isValid() || d.background.isValid() || d.controls.isValid()) {
        QPalette p = client->palette();
        if (d.text.isValid())
            p.setColor(QPalette::WindowText, d.text);
        if (d.background.isValid())
            p.setColor(QPalette::Window, d.background);
        if (d.controls.isValid()) {
            p.setColor(QPalette::Button, d.controls);
            p.setColor(QPalette::Base, d.controls);
        }
        client->setPalette(p);
    }
    setFixedTwips(client, d.width, d.height);

    Canvas* canvas = nullptr;
    // The palette is read after the design's colours were set on it, so without a ground colour
    // the canvas takes d.background, or the usual window colour if that is invalid too.
    if (d.canvas)
        canvas = new Canvas(client, d.ground.isValid() ? d.ground : client->palette().color(QPalette::Window));
    else if (d.background.isValid())
        client->setAutoFillBackground(true);

    if (main) {
        // The main window follows its layout's size hint, and adjustSize applies it now, before
        // placeOnScreen.
        main->layout()->setSizeConstraint(QLayout::SetFixedSize);
        main->adjustSize();
    }
    placeOnScreen(window, d.placement.x, d.placement.y);
    return {client, canvas};
}

} // namespace ts::ui
