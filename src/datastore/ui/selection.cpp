#include "datastore/ui/selection.h"

#include "datastore/openday.h"
#include "datastore/ui/form4.h"
#include "platform/filetable.h"
#include "platform/ui/messages.h"

#include <QPointer>

namespace ts::selection {

void start(QWidget* mainWindow)
{
    const openday::ReferenceResult r = openday::openReferenceFiles(openFiles());
    if (r != openday::ReferenceResult::Opened) {
        ui::warn(mainWindow, openday::message(r));
        return;
    }
    // Not owned by the main window, which is closed once a day is open.
    static QPointer<Form4> window;
    if (!window)
        window = new Form4;
    window->offerRacecourses();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ts::selection
