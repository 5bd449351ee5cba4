#include "import/ui/unpacking.h"

#include "import/ui/form6.h"
#include "import/ui/form9.h"

#include <QPointer>

namespace ts::unpacking {

namespace {
// Created on first show, deleted on close; an open one is only raised.
template <class Window> Window* showModal(QPointer<Window>& window, QWidget* owner)
{
    if (!window)
        window = new Window(owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QPointer<Form6>& raceDataWindow()
{
    static QPointer<Form6> window;
    return window;
}

QPointer<Form9>& resultsWindow()
{
    static QPointer<Form9> window;
    return window;
}
} // namespace

void showRaceData(QWidget* owner) { showModal(raceDataWindow(), owner); }

void showResults(QWidget* owner) { showModal(resultsWindow(), owner); }

void showArchive(import::Kind kind, const QString& name, QWidget* owner)
{
    UnpackWindow* w = kind == import::Kind::RaceData ? static_cast<UnpackWindow*>(showModal(raceDataWindow(), owner))
                                                     : showModal(resultsWindow(), owner);
    w->select(name);
}

} // namespace ts::unpacking
