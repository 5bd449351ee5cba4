#include "shell/ui/shell.h"

#include "analysis/ui/backtestwindow.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "shell/ui/form1.h"
#include "shell/ui/form16.h"
#include "shell/ui/form17.h"

#include <QApplication>
#include <QPointer>

namespace ts::shell {

namespace {
QPointer<Form1>& mainWindow()
{
    static QPointer<Form1> w;
    return w;
}
} // namespace

void start()
{
    (new Form17)->show();
    // An existing folder is not an error.
    fs::createFolder(root::kaisai());
    fs::createFolder(root::seiseki());
}

void showMainWindow()
{
    if (!mainWindow()) {
        mainWindow() = new Form1;
        QObject::connect(mainWindow(), &Form1::backtestRequested, [] { backtest::BacktestWindow::showWindow(); });
    }
    mainWindow()->show();
    mainWindow()->raise();
    mainWindow()->activateWindow();
}

void closeMainWindow()
{
    if (mainWindow())
        mainWindow()->close();
}

void showVersion(QWidget* owner)
{
    auto* w = new Form16(owner);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
}

void endProgram()
{
    openFiles().closeAll();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace ts::shell
