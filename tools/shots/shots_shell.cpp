// The shell's windows: splash, main window, version window (also with its dedication shown), the
// directory settings window on the demo root's settings files, and the help viewer.
#include "tools/shots/shots.h"

#include "shell/ui/form13.h"
#include "shell/ui/form16.h"
#include "shell/ui/form17.h"
#include "shell/ui/windowflow.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QLabel>

namespace {

using ts::fixture::topLevel;

QWidget* version(bool thanks)
{
    ts::shots::flow().showVersion(nullptr);
    auto* w = qobject_cast<ts::shell::Form16*>(topLevel("Form16"));
    if (w && thanks)
        w->Thanks->show();
    return w;
}

const ts::shots::Register splash("Form17", [] {
    auto* w = new ts::shell::Form17;
    w->show();
    return static_cast<QWidget*>(w);
});

const ts::shots::Register main("Form1", [] {
    ts::shots::flow().showMainWindow();
    return topLevel("Form1");
});

const ts::shots::Register versionShot("Form16", [] { return version(false); });
const ts::shots::Register thanksShot("Form16-thanks", [] { return version(true); });

const ts::shots::Register settings("Form13", [] {
    return static_cast<QWidget*>(ts::shots::flow().showSettings(false));
});

const ts::shots::Register help("Help", [] {
    ts::shots::flow().showHelp(nullptr);
    return topLevel("HelpViewer");
});

// At a window's own page, as its ヘルプ button opens it.
const ts::shots::Register helpPage("Help-ledger", [] {
    ts::shots::flow().showHelp(nullptr, QStringLiteral("ledger"));
    return topLevel("HelpViewer");
});

} // namespace
