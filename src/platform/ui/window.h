#pragma once
// A window's first lines as data: its name, caption, size, font, colours, place on the screen and
// whether it keeps a drawing under its controls. Every window starts with `setUp`.
#include "platform/ui/layout.h"

#include <QColor>
#include <QString>

class QWidget;

namespace ts::ui {

class Canvas;

// left = (screen width - window width) / x, top = (screen height - window height) / y.
struct Placement {
    double x = 2, y = 2;
};

struct WindowDesign {
    QString name;        // objectName: "Form7"; a main window's client area is "Form7Client"
    QString caption;
    int width, height;   // twips: the client area, fixed
    FontSpec font = {};  // no family: the usual font
    QColor text = {};    // invalid: the usual colours
    QColor background = {};
    QColor controls = {}; // face of the buttons, lists and edit boxes; invalid: the usual
    bool canvas = false; // a drawing under the controls, filled with the background
    Placement placement = {};
    // The drawing's fill where the window's own colour stays the usual (the buttons' surround
    // keeps it); invalid: the background.
    QColor ground = {};
};

struct WindowParts {
    QWidget* client; // where the controls go: the window, or a main window's central widget
    Canvas* canvas;  // null without one
};

// Applies `design` to `window` and deletes the window when it is closed. A main window is placed
// with its menu bar, which it therefore builds before this.
WindowParts setUp(QWidget* window, const WindowDesign& design);

} // namespace ts::ui
