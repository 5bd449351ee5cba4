// Opening a race day and the two unpacking windows, on the demo root: the selection window with a
// meeting's days listed, and each unpacking window before and after filing its first archive.
#include "tools/shots/shots.h"

#include "datastore/ui/form4.h"
#include "import/ui/unpackwindow.h"
#include "shell/ui/windowflow.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

namespace {

using ts::fixture::topLevel;

// The first racecourse with a folder and its first meeting pressed, the first day selected.
QWidget* selection()
{
    ts::shots::flow().showSelection(nullptr);
    auto* w = qobject_cast<ts::selection::Form4*>(topLevel("Form4"));
    if (!w)
        return nullptr;
    for (QPushButton* b : w->courses) {
        if (!b->isEnabled())
            continue;
        b->click();
        for (int k = 1; k <= 10; ++k) {
            if (w->Kai[std::size_t(k)]->isEnabled()) {
                w->Kai[std::size_t(k)]->click();
                break;
            }
        }
        break;
    }
    if (w->File1->count() > 0) {
        w->File1->setCurrentRow(0);
        w->Sentaku->setEnabled(true);
    }
    return w;
}

QWidget* unpacking(const char* name, bool run)
{
    if (QByteArrayView(name) == "Form6")
        ts::shots::flow().showRaceDataUnpacking();
    else
        ts::shots::flow().showResultsUnpacking();
    auto* w = qobject_cast<ts::unpacking::UnpackWindow*>(topLevel(name));
    if (w && run && w->File1->count() > 0) {
        w->File1->setCurrentRow(0);
        w->Command1->click();
    }
    return w;
}

const ts::shots::Register form4("Form4", [] { return selection(); });
const ts::shots::Register form6("Form6", [] { return unpacking("Form6", false); });
const ts::shots::Register form6Filed("Form6-filed", [] { return unpacking("Form6", true); });
const ts::shots::Register form9("Form9", [] { return unpacking("Form9", false); });
const ts::shots::Register form9Filed("Form9-filed", [] { return unpacking("Form9", true); });

} // namespace
