// The backtest window after a run over a season of demo data split in July, written for it into a folder of its
// own (the quick demo's few days make no chart); the renderer's data root is restored afterwards.
#include "tools/shots/shots.h"

#include "analysis/ui/backtestwindow.h"
#include "datastore/openday.h"
#include "datastore/own/ownstore.h"
#include "platform/datatree.h"
#include "model/seasons.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace {

// The window's room on a laptop's screen: 1366×768 at 1×, 2560×1440 at 2× (QT_SCALE_FACTOR=2), less
// a title bar and a panel.
QSize laptopRoom()
{
    const qreal ratio = qApp->devicePixelRatio();
    const QSize screen = ratio >= 2 ? QSize(2560, 1440) : QSize(1366, 768);
    return QSize(int(screen.width() / ratio), int(screen.height() / ratio) - 64);
}

// The season's data root, written once for the shots of every tab and kept while the renderer runs.
// Empty when it could not be written.
QString seasonRoot()
{
    using namespace ts;
    static QTemporaryDir dir;
    static const QString root = [] {
        QString error;
        const QString path = dir.path() + u"/root";
        if (!model::writeSeasons(path, {.seasons = 1}, nullptr, &error)) {
            std::fprintf(stderr, "Backtest: %s\n", qPrintable(error));
            return QString();
        }
        // A few own marks, so that they show beside the program's: the main races of the first days.
        const QString demoRoot = root::dir();
        root::set(path);
        own::Store store;
        store.setRoot(root::dir());
        const QStringList days = openday::filedCardFiles();
        for (qsizetype d = 0; d < days.size() && d < 30; ++d)
            for (int k = 0; k < 3; ++k)
                store.setMark(QFileInfo(days[d]).fileName(), 11, 1 + (int(d) * 5 + k * 3) % 10, own::Mark(1 + k));
        root::set(demoRoot);
        return path;
    }();
    return root;
}

// After a run over a season split in July, at laptop size, on result tab `tab`.
QWidget* afterRun(int tab)
{
    using namespace ts;
    const QString season = seasonRoot();
    if (season.isEmpty())
        return nullptr;
    const QString demoRoot = root::dir();
    root::set(season);
    auto* w = new backtest::BacktestWindow;
    w->resize(laptopRoom());
    // Split in mid-season, so the parts show beside the whole.
    w->splitAt->setChecked(true);
    w->split->setDate(QDate(1996, 7, 1));
    w->show();
    w->start();
    while (w->isRunning())
        QTest::qWait(20);
    w->resultTabs->setCurrentIndex(tab);
    root::set(demoRoot);
    return w;
}

const ts::shots::Register backtest("Backtest", [] { return afterRun(0); });
const ts::shots::Register backtestParts("Backtest-parts", [] { return afterRun(1); });
const ts::shots::Register backtestReturns("Backtest-returns", [] { return afterRun(2); });
const ts::shots::Register backtestRates("Backtest-rates", [] { return afterRun(3); });
const ts::shots::Register backtestOwn("Backtest-own", [] { return afterRun(4); });

// Before a run: what to do first.
const ts::shots::Register backtestEmpty("Backtest-empty", []() -> QWidget* {
    auto* w = new ts::backtest::BacktestWindow;
    w->resize(laptopRoom());
    w->show();
    return w;
});

} // namespace
