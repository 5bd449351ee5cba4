#include "import/ui/unpacking.h"

#include "import/ui/form6.h"
#include "import/ui/form9.h"

#include <QPointer>

namespace ts::unpacking {

namespace {
// Created on first show, deleted on close; an open one is only raised.
template <class Window> void showModal(QPointer<Window>& window, QWidget* owner)
{
    if (!window)
        window = new Window(owner);
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

void showRaceData(QWidget* owner)
{
    static QPointer<Form6> window;
    showModal(window, owner);
}

void showResults(QWidget* owner)
{
    static QPointer<Form9> window;
    showModal(window, owner);
}

} // namespace ts::unpacking
