// Standard times derived from the filed results: the recipe cell by cell on a hand-made root, the
// period and the minimum of races, and the replacement of the table with the previous one kept.
#include "analysis/standardtimes.h"
#include "analysis/ui/standardtimeswindow.h"
#include "platform/datatree.h"
#include "platform/writerlock.h"
#include "platform/text.h"
#include "platform/ui/messages.h"
#include "support/backtestdays.h"
#include "support/fixtureroot.h"
#include "support/tmpfs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;

namespace {

// A race of `n` runners in which runner `winner` wins in `time` ("1345" is 1:34.5) on `going`.
struct Run {
    Race race;
    RaceResult result;
};
Run run(const char* track, const char* distance, const char* classCode, const char* going, const char* time,
        const char* category = "13")
{
    Run r{rankedField(4, track, distance, category, classCode), result({2, 1, 3, 4}, {1, 2, 3, 4})};
    r.result.going = QString::fromUtf8(going);
    r.result.lines[1].time = QString::fromUtf8(time);
    r.result.lines[0].time = u"1399"_qs; // the second is slower, and not what is taken
    return r;
}

bool file(FixtureRoot& root, const char* course, const char* kai, const char* nithi, const char* month,
          const char* dayOfMonth, const std::vector<Run>& runs)
{
    std::vector<Race> races;
    std::vector<RaceResult> results;
    for (Run r : runs) {
        r.result.month = QString::fromUtf8(month);
        r.result.day = QString::fromUtf8(dayOfMonth);
        races.push_back(r.race);
        results.push_back(r.result);
    }
    return root.fileDay(dayAt(course, kai, nithi, races), results);
}

// 東京 turf 1600 m (row 5, cell 16) 1:34.00 and 中山 dirt 1200 m (row 6, cell 2) 1:12.50.
StandardTable table()
{
    StandardTable t{};
    t[4][15] = 9400;
    t[5][1] = 7250;
    return t;
}

// Two days at 東京 and one at 中山. Counted: four 500万 turf 1600 m races on good going at 東京
// (1:34.5, 1:33.9 on 1 June; 1:34.1, 1:35.0 on 2 June) and one dirt 1200 m race at 中山 (1:13.1).
// Not counted: going 稍重, class 900万, dirt 2000 m (no cell), a steeplechase, a race without a winner.
bool handMade(FixtureRoot& root)
{
    Run noWinner = run("11", "1600", "005", "1", "1340");
    noWinner.result.lines[1].place = u"03"_qs;
    return root.isValid() && root.writeReferenceFiles({}, {}, table())
        && file(root, "05", "3", "1", "06", "01",
                {run("11", "1600", "005", "1", "1345"), run("17", "1600", "005", "1", "1339"),
                 run("11", "1600", "005", "2", "1320"), run("11", "1600", "009", "1", "1320"),
                 run("23", "2000", "005", "1", "2050"), run("51", "3000", "005", "1", "3200", "18"), noWinner})
        && file(root, "05", "3", "2", "06", "02", {run("11", "1600", "005", "1", "1341"), run("11", "1600", "005", "1", "1350")})
        && file(root, "06", "4", "1", "09", "08", {run("24", "1200", "005", "1", "1131")});
}

const standardtimes::Cell* cellAt(const standardtimes::Derivation& d, int course, int cell)
{
    for (const auto& c : d.cells)
        if (c.course == course && c.cell == cell)
            return &c;
    return nullptr;
}

QProcess* cli(QProcess& p, const QStringList& args)
{
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", QStringList{u"standard-times"_qs} + args);
    p.waitForFinished(60000);
    return &p;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstStandardTimes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recipe_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("minRaces");
        QTest::addColumn<int>("tokyo");      // derived 東京 turf 1600 m; 0: none
        QTest::addColumn<int>("tokyoRaces");
        QTest::addColumn<bool>("tokyoReplaced");
        QTest::addColumn<bool>("nakayamaReplaced");
        QTest::addColumn<int>("days");
        // The median of an even count is the mean of the middle two: (9410 + 9450) / 2.
        QTest::newRow("every day") << 0 << 0 << 10 << 9430 << 4 << false << false << 3;
        QTest::newRow("four races are enough") << 0 << 0 << 4 << 9430 << 4 << true << false << 3;
        QTest::newRow("one race is enough") << 0 << 0 << 1 << 9430 << 4 << true << true << 3;
        QTest::newRow("up to 1 June") << 0 << 19960601 << 1 << 9420 << 2 << true << false << 1;
        QTest::newRow("from 2 June") << 19960602 << 0 << 2 << 9455 << 2 << true << false << 2;
        QTest::newRow("after every day") << 19961001 << 0 << 1 << 0 << 0 << false << false << 0;
    }
    void recipe()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, minRaces);
        QFETCH(int, tokyo);
        FixtureRoot root;
        QVERIFY(handMade(root));
        QVERIFY(root::set(root.path()));
        const QByteArray current = readAll(root.path() + u"/" + u8(StandardTimeName));
        standardtimes::Period period;
        if (from)
            period.from = from;
        if (to)
            period.to = to;
        const standardtimes::Derivation d = standardtimes::derive(current, period, minRaces);
        QTEST(d.days, "days");
        const auto* t = cellAt(d, 5, 16);
        const auto* n = cellAt(d, 6, 2);
        QVERIFY(t && n);
        QCOMPARE(t->current, std::optional<int>(9400));
        QCOMPARE(t->derived.value_or(0), tokyo);
        QTEST(t->races, "tokyoRaces");
        QTEST(t->replaced, "tokyoReplaced");
        QTEST(n->replaced, "nakayamaReplaced");
        // No other cell has a race behind it: not the dirt 2000 m, the steeplechase or 900万.
        int withRaces = 0;
        for (const auto& c : d.cells)
            withRaces += c.races > 0;
        QCOMPARE(withRaces, (t->races > 0) + (n->races > 0));
        QCOMPARE(int(d.cells.size()), 10 * 26); // every addressable cell: 9 dirt and 17 turf distances
        // The new table is the old one with the replaced cells written: 東京 turf 1600 m at bytes 651..655.
        QCOMPARE(d.table.size(), current.size());
        QByteArray expected = current;
        if (t->replaced)
            expected.replace(4 * 145 + 15 * 5, 5, QByteArray::number(tokyo).rightJustified(5, '0'));
        if (n->replaced)
            expected.replace(5 * 145 + 1 * 5, 5, "07310");
        QCOMPARE(d.table, expected);
    }

    // --write replaces the table under the data root and keeps the previous one beside it.
    void write()
    {
        FixtureRoot root;
        QVERIFY(handMade(root));
        const QString path = root.path() + u"/" + u8(StandardTimeName);
        const QByteArray before = readAll(path);
        QProcess look;
        cli(look, {u"--root"_qs, root.path(), u"--min-races"_qs, u"4"_qs, u"--json"_qs});
        QCOMPARE(look.exitCode(), 0);
        const QJsonObject o = QJsonDocument::fromJson(look.readAllStandardOutput()).object();
        QCOMPARE(o[u"races"].toInt(), 5);
        QCOMPARE(readAll(path), before); // looking changes nothing
        bool found = false;
        for (const QJsonValue& c : o[u"cells"].toArray()) {
            if (c[u"racecourse"].toString() == u8("東京") && c[u"distance"].toInt() == 1600 && c[u"surface"].toString() == u8("芝")) {
                QCOMPARE(c[u"current"].toInt(), 9400);
                QCOMPARE(c[u"derived"].toInt(), 9430);
                QCOMPARE(c[u"difference"].toInt(), 30);
                QCOMPARE(c[u"races"].toInt(), 4);
                QVERIFY(c[u"replaced"].toBool());
                found = true;
            }
        }
        QVERIFY(found);

        QProcess w;
        cli(w, {u"--root"_qs, root.path(), u"--min-races"_qs, u"4"_qs, u"--write"_qs});
        QCOMPARE(w.exitCode(), 0);
        QByteArray expected = before;
        expected.replace(4 * 145 + 15 * 5, 5, "09430");
        QCOMPARE(readAll(path), expected);
        const QStringList kept = QDir(root.path()).entryList({u8("基準Ｔ.*.yes")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(QString::fromUtf8(w.readAllStandardOutput()).contains(kept.first()), qPrintable(kept.first()));
        QCOMPARE(readAll(root.path() + u"/" + kept.first()), before);
    }

    // A write that fails keeps the table there was.
    void failedWriteKeepsTheTable()
    {
        FixtureRoot root;
        QVERIFY(handMade(root));
        QVERIFY(root::set(root.path()));
        const QString path = root.path() + u"/" + u8(StandardTimeName);
        const QByteArray before = readAll(path);
        auto previous = fs::setFaultHook([](fs::Step s, const QString& p) {
            return s == fs::Step::Write && p.endsWith(u8(StandardTimeName)) ? ENOSPC : 0;
        });
        QString kept;
        const QString problem = standardtimes::replaceTable(QByteArray(before.size(), '1'), &kept);
        fs::setFaultHook(previous);
        QVERIFY2(problem.contains(u8("を書き込めません")), qPrintable(problem));
        QVERIFY2(problem.contains(kept), qPrintable(problem));
        QCOMPARE(readAll(path), before);
        QCOMPARE(readAll(kept), before);
    }

    // Two writes within one second both keep their previous table, under names of their own; the
    // temporary file of a killed write is cleared away.
    void writesWithinOneSecond()
    {
        FixtureRoot root;
        QVERIFY(handMade(root));
        QVERIFY(root::set(root.path()));
        const QString path = root.path() + u"/" + u8(StandardTimeName);
        const QByteArray first = readAll(path);
        QFile left(root.path() + u8("/.基準Ｔ.yes.bdsOdu.tmp"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QString kept1, kept2;
        const QByteArray second(first.size(), '2');
        QCOMPARE(standardtimes::replaceTable(second, &kept1), QString());
        QCOMPARE(standardtimes::replaceTable(QByteArray(first.size(), '3'), &kept2), QString());
        QVERIFY(kept1 != kept2);
        QCOMPARE(readAll(kept1), first);
        QCOMPARE(readAll(kept2), second);
        QVERIFY(!left.exists());
    }

    // On a full disk --write fails saying why, and both the table and its copies stay as they were.
    void writeOnAFullDisk()
    {
        test::Tmpfs disk("1m");
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not allowed here");
        FixtureRoot fixture;
        QVERIFY(handMade(fixture));
        QProcess copy;
        copy.start(u"cp"_qs, {u"-a"_qs, fixture.path() + u"/."_qs, disk.path()});
        QVERIFY(copy.waitForFinished() && copy.exitCode() == 0);
        const QString path = disk.path() + u"/" + u8(StandardTimeName);
        const QByteArray before = readAll(path);
        const QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        disk.fill(u".filler"_qs);
        QProcess w;
        cli(w, {u"--root"_qs, disk.path(), u"--min-races"_qs, u"4"_qs, u"--write"_qs});
        QCOMPARE(w.exitCode(), 1);
        const QString err = QString::fromUtf8(w.readAllStandardError());
        QVERIFY2(err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(err));
        QCOMPARE(readAll(path), before);
        for (const QString& name : QDir(disk.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(files.contains(name) || name == u".filler" || name == QLatin1String(WriterLockName), qPrintable(name));
    }

    // The window shows the cells with races and writes the table on its button, under the lock.
    void window()
    {
        FixtureRoot root;
        QVERIFY(handMade(root));
        QVERIFY(root::set(root.path()));
        const QString path = root.path() + u"/" + u8(StandardTimeName);
        const QByteArray before = readAll(path);
        std::vector<ui::Message> boxes;
        const ui::MessageHandler previous = ui::setMessageHandler([&](const ui::Message& m) {
            boxes.push_back(m);
            return true;
        });
        auto* w = new standardtimes::StandardTimesWindow;
        w->minRaces->setValue(4);
        QVERIFY(!w->writeButton->isEnabled());
        QTest::mouseClick(w->deriveButton, Qt::LeftButton);
        QCOMPARE(w->cells->rowCount(), 2); // 東京 turf 1600 m and 中山 dirt 1200 m
        QCOMPARE(w->cells->item(0, 0)->text(), u8("東京"));
        QCOMPARE(w->cells->item(0, 4)->text(), u"1:34.30"_qs);
        QCOMPARE(w->cells->item(0, 5)->text(), u"+0.30"_qs);
        QCOMPARE(w->cells->item(1, 7)->text(), QString()); // one race: kept
        QVERIFY(w->writeButton->isEnabled());
        w->minRaces->setValue(5); // the table shown is no longer the one a write would write
        QVERIFY(!w->writeButton->isEnabled());
        w->minRaces->setValue(4);
        QTest::mouseClick(w->deriveButton, Qt::LeftButton);

        {
            // Another writer holds the root: nothing is written, the box says so.
            const WriterLock other = WriterLock::acquire(root.path(), u"test"_qs);
            QVERIFY(other.held());
            QVERIFY(!w->write());
            QCOMPARE(readAll(path), before);
            QCOMPARE(boxes.size(), 1u);
            QVERIFY2(boxes.back().text.contains(u8("test (プロセス")), qPrintable(boxes.back().text));
        }
        QTest::mouseClick(w->writeButton, Qt::LeftButton);
        QCOMPARE(boxes.size(), 2u);
        QCOMPARE(boxes.back().icon, ui::Icon::Information);
        QVERIFY(readAll(path) != before);
        QCOMPARE(readAll(path).mid(4 * 145 + 15 * 5, 5), QByteArray("09430"));
        QVERIFY(!w->writeButton->isEnabled());
        delete w;
        ui::setMessageHandler(previous);
    }

    // Without a minimum asked for, a cell needs ten races, on the command line and in the window
    // alike: nine 東京 turf 1600 m races leave it, ten replace it.
    void defaultMinimum_data()
    {
        QTest::addColumn<int>("races");
        QTest::newRow("nine") << 9;
        QTest::newRow("ten") << 10;
    }
    void defaultMinimum()
    {
        QFETCH(int, races);
        FixtureRoot root;
        QVERIFY(handMade(root)); // four of them
        QVERIFY(file(root, "05", "3", "3", "06", "08",
                     std::vector<Run>(std::size_t(races - 4), run("11", "1600", "005", "1", "1345"))));
        const bool replaced = races >= 10;
        QProcess p;
        cli(p, {u"--root"_qs, root.path(), u"--json"_qs});
        QCOMPARE(p.exitCode(), 0);
        int found = 0;
        for (const QJsonValue& c : QJsonDocument::fromJson(p.readAllStandardOutput()).object()[u"cells"].toArray()) {
            if (c[u"racecourse"].toString() == u8("東京") && c[u"distance"].toInt() == 1600 && c[u"surface"].toString() == u8("芝")) {
                QCOMPARE(c[u"races"].toInt(), races);
                QCOMPARE(c[u"replaced"].toBool(), replaced);
                ++found;
            }
        }
        QCOMPARE(found, 1);

        QVERIFY(root::set(root.path()));
        standardtimes::StandardTimesWindow w;
        QVERIFY(w.derive());
        QCOMPARE(w.cells->item(0, 0)->text(), u8("東京"));
        QCOMPARE(w.cells->item(0, 6)->text(), QString::number(races));
        QCOMPARE(w.cells->item(0, 7)->text(), replaced ? u8("○") : QString());
        QCOMPARE(w.writeButton->isEnabled(), replaced);
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("min races not a number") << QStringList{u"--min-races"_qs, u"x"_qs} << u"--min-races needs a number"_qs;
        QTest::newRow("min races zero") << QStringList{u"--min-races"_qs, u"0"_qs} << u"--min-races needs a number"_qs;
        QTest::newRow("from after to") << QStringList{u"--from"_qs, u"961001"_qs, u"--to"_qs, u"960101"_qs}
                                       << u"--from is after --to"_qs;
        QTest::newRow("not a date") << QStringList{u"--from"_qs, u"9613"_qs} << u"--from needs a date"_qs;
    }
    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QProcess p;
        cli(p, QStringList{u"--root"_qs, root.path()} + args);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(error), qPrintable(error));
    }
};

QTEST_MAIN(TstStandardTimes)
#include "tst_standardtimes.moc"
