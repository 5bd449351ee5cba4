// The fixture writers and the simulated season, read back through the program's own readers.
#include "datastore/horsefile.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "datastore/settingsfile.h"
#include "datastore/standardtime.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "datastore/openday.h"
#include "model/demodata.h"
#include "support/fixtureroot.h"
#include "model/season.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int tenthsOf(const QString& mssT) { return mssT.left(1).toInt() * 600 + mssT.mid(1, 2).toInt() * 10 + mssT.mid(3, 1).toInt(); }
} // namespace

class TstFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sampleDayReadsBack()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(sampleDay(), sampleResults()));
        QVERIFY(QFile::exists(root.filePath(QString::fromUtf8("開催場/東京/4/96東京41.dat"))));
        QVERIFY(QFile::exists(root.filePath(QString::fromUtf8("開催場/東京/4/96東京41.ddt"))));
        QVERIFY(QFile::exists(root.filePath(QString::fromUtf8("成績/96東京41.sei"))));
        QVERIFY(root.openDay(sampleDay()));

        const RecordFile& card = *root.files().file(CardFileNo);
        const RecordFile& horses = *root.files().file(HorseFileNo);
        const RecordFile* results = root.files().file(ResultsFileNo);
        QCOMPARE(card.size(), 12 * card::RecordSize);
        const std::vector<int> sizes = {9, 12, 16, 14, 10, 16, 12, 13, 15, 17, 18, 11};
        for (int r = 1; r <= 12; ++r) {
            const Race& race = sampleDay().races[r - 1];
            QCOMPARE(card::runnersOf(card, r), sizes[r - 1]);
            // Card order in the horse file: the last runner of each race is where the card says.
            const int n = sizes[r - 1];
            QCOMPARE(horses.text(horse::Name, horse::recordBase(card::horseIndex(card, r, n))).trimmed(),
                     race.runners[n - 1].name);
            QCOMPARE(card.text(card::JockeyCode, card::entryBase(r, n)), race.runners[n - 1].jockeyCode);
            QVERIFY(results::hasRace(results, r));
        }
        const card::RaceHeader main = card::readHeader(card, 11);
        QCOMPARE(main.name.trimmed(), QString::fromUtf8("富嶽ステークス"));
        QCOMPARE(main.classCode, QStringLiteral("999"));
        QCOMPARE(card::readHeader(card, 4).track, QStringLiteral("51"));
        QCOMPARE(card::readHeader(card, 7).category, QStringLiteral("12"));
        // Debut horses have no past runs; the runners of race 11 have five.
        QCOMPARE(horses.text(horse::RunCourse, horse::runBase(card::horseIndex(card, 5, 1), 1)), QStringLiteral("  "));
        QCOMPARE(horses.number(horse::RunCourse, horse::runBase(card::horseIndex(card, 11, 1), 5)).has_value(), true);

        // The dead heat of race 8: two winners, both lines placed 01.
        const auto pay = results::readPayouts(results, 8);
        QVERIFY(pay);
        QCOMPARE(pay->win.size(), size_t(2));
        for (const results::Paid& w : pay->win)
            QCOMPARE(results->text(results::LinePlace, results::lineBase(8, w.first.toInt())), QStringLiteral("01"));
        QCOMPARE(pay->win[0].pay.size(), 7);
        QVERIFY(pay->win[0].pay.startsWith(u' ')); // amounts are right-aligned
    }

    void referenceFiles()
    {
        FixtureRoot root;
        QVERIFY(!root.openDay(sampleDay())); // a day not filed does not open
        QCOMPARE(settings::readPath(root.filePath(QString::fromUtf8(KishuIniName))), root.filePath(QStringLiteral("kishu.dat")));
        QCOMPARE(readAll(root.filePath(QString::fromUtf8(ChouIniName))), QByteArray("chou.dat") + QByteArray(50, ' ') + "\r\n");

        RecordFile st;
        QVERIFY(st.open(root.filePath(QString::fromUtf8(StandardTimeName))));
        QCOMPARE(st.size(), 1450);
        QCOMPARE(standard::lookup(st, QStringLiteral("05"), QStringLiteral("11"), QStringLiteral("1600")), 9400);
        QCOMPARE(standard::lookup(st, QStringLiteral("06"), QStringLiteral("24"), QStringLiteral("1800")), 11400);
        QCOMPARE(standard::lookup(st, QStringLiteral("08"), QStringLiteral("17"), QStringLiteral("1200")), 6850);

        // A code filed twice: the later, current record is found.
        RecordFile jockeys;
        QVERIFY(jockeys.open(root.filePath(QStringLiteral("kishu.dat"))));
        QCOMPARE(people::recordCount(jockeys, people::Jockey), qint64(sampleJockeys().size()));
        const QByteArray code = sampleJockeys()[17].code.toLatin1();
        QCOMPARE(sampleJockeys()[18].code.toLatin1(), code);
        const auto found = people::find(jockeys, people::Jockey, code);
        QVERIFY(found);
        QCOMPARE(*found, qint64(18) * people::Jockey.recordSize);
        QVERIFY(jockeys.text(people::Jockey.givenName, *found) != QString::fromUtf8("旧 "));
        const auto invited = people::find(jockeys, people::Jockey, "0151");
        QVERIFY(invited);
        QCOMPARE(jockeys.text(people::Jockey.kind, *invited), QStringLiteral("3"));
    }

    void archiveIsReal()
    {
        FixtureRoot root;
        const auto members = raceDataMembers(sampleDay());
        QString error;
        QVERIFY2(root.makeArchive(QStringLiteral("96100505.lzh"), members, &error), qPrintable(error));
        const QByteArray first = readAll(root.filePath(QStringLiteral("lzh/96100505.lzh")));
        // Made again from the same members: byte for byte the same archive, not one appended to.
        QVERIFY(root.makeArchive(QStringLiteral("96100505.lzh"), members));
        QCOMPARE(readAll(root.filePath(QStringLiteral("lzh/96100505.lzh"))), first);
        QVERIFY(!root.makeArchive(QStringLiteral("empty.lzh"), {}));

        QProcess lha;
        lha.start(QStringLiteral("lha"), {QStringLiteral("l"), root.filePath(QStringLiteral("lzh/96100505.lzh"))});
        QVERIFY(lha.waitForFinished());
        const QByteArray listing = lha.readAllStandardOutput();
        QVERIFY(listing.contains("jra#den1.dat"));
        QVERIFY(listing.contains("jra#umaj.dat"));
    }

    // Every past run in a horse record is the runner's line in the results of that earlier race.
    void pastRunsAreEarlierResults()
    {
        const Season& s = season(DefaultSeed);
        int checked = 0;
        for (const SimDay& d : s.days) {
            for (const Race& race : d.day.races) {
                for (const Runner& r : race.runners) {
                    for (const PastRun& run : r.runs) {
                        QVERIFY(tenthsOf(run.time) >= tenthsOf(run.winnerTime));
                        if (run.place == u"01")
                            QCOMPARE(run.time, run.winnerTime);
                        // Find the earlier race among the kept days by its identity.
                        for (const SimDay& e : s.days) {
                            if (e.day.course != run.course || e.day.year != run.year || e.day.kai != run.kai
                                || e.day.nithi != run.nithi)
                                continue;
                            QVERIFY(e.date < d.date);
                            bool found = false;
                            for (size_t k = 0; k < e.day.races.size() && !found; ++k) {
                                const RaceResult& res = e.results[k];
                                const int ban = run.umaBan.toInt();
                                if (e.day.races[k].distance != run.distance || ban > int(res.lines.size())
                                    || e.day.races[k].runners[ban - 1].name != r.name)
                                    continue;
                                const ResultLine& l = res.lines[ban - 1];
                                QCOMPARE(l.place, run.place);
                                QCOMPARE(l.time, run.time);
                                QCOMPARE(l.popularity, run.popularity);
                                QCOMPARE(l.bodyWeight, run.bodyWeight);
                                QCOMPARE(l.corners, run.corners);
                                QCOMPARE(run.runners.toInt(), int(res.lines.size()));
                                found = true;
                                ++checked;
                            }
                            QVERIFY(found);
                        }
                    }
                }
            }
        }
        QVERIFY(checked > 1000);
    }

    void resultsAreConsistent()
    {
        const Season& s = season(DefaultSeed);
        QCOMPARE(s.days.size(), size_t(27));
        int deadHeats = 0, secondQuinellas = 0;
        for (const SimDay& d : s.days) {
            QCOMPARE(d.results.size(), d.day.races.size());
            for (size_t k = 0; k < d.results.size(); ++k) {
                const RaceResult& res = d.results[k];
                const int n = int(d.day.races[k].runners.size());
                QVERIFY(n >= 5 && n <= 18);
                QCOMPARE(int(res.lines.size()), n);
                // The win and place horses are the first three home.
                QCOMPARE(res.lines[res.win.first - 1].place, QStringLiteral("01"));
                for (int i = 0; i < 3; ++i)
                    QVERIFY(res.lines[res.place[i].first - 1].place.toInt() <= 3);
                QVERIFY(res.win.yen >= 100 && res.quinella.yen >= 150);
                int lastTime = 0;
                std::vector<const ResultLine*> byPlace;
                for (const ResultLine& l : res.lines)
                    byPlace.push_back(&l);
                std::sort(byPlace.begin(), byPlace.end(), [](auto a, auto b) { return a->place < b->place; });
                for (const ResultLine* l : byPlace) {
                    QVERIFY(tenthsOf(l->time) >= lastTime);
                    lastTime = tenthsOf(l->time);
                    QVERIFY(l->bodyWeight.toInt() >= 400 && l->bodyWeight.toInt() <= 540);
                }
                deadHeats += res.win2.first != 0;
                secondQuinellas += res.quinella2.first != 0;
            }
        }
        QCOMPARE(deadHeats, 1);
        QCOMPARE(secondQuinellas, 1);
    }

    void demoRoot()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(writeDemoRoot(dir.path(), DefaultSeed, &error), qPrintable(error));
        QVERIFY(root::set(dir.path()));
        QVERIFY(QFile::exists(dir.filePath(QString::fromUtf8(DemoMarker))));
        const QStringList cards = openday::filedCardFiles();
        QCOMPARE(cards.size(), 24);
        FileTable files;
        for (const QString& card : cards) {
            const qsizetype slash = card.lastIndexOf(u'/');
            QCOMPARE(openday::openReferenceFiles(files), openday::ReferenceResult::Opened);
            QCOMPARE(openday::openDay(files, card.left(slash + 1), card.mid(slash + 1)), openday::DayResult::Opened);
            QVERIFY(files.isOpen(ResultsFileNo));
        }
        files.closeAll();
        // The days still to unpack, one of them at a racecourse without a folder yet.
        QCOMPARE(fs::list(root::lzh(), QStringLiteral("9*.lzh")),
                 QStringList({QStringLiteral("96101903.lzh"), QStringLiteral("96101905.lzh"), QStringLiteral("96101908.lzh")}));
        QCOMPARE(fs::list(root::lzh(), QStringLiteral("s*.lzh")).size(), 3);
        QVERIFY(!fs::folderExists(root::racecourse(QString::fromUtf8("福島"))));
    }

    void sampledataTool_data()
    {
        QTest::addColumn<QString>("existing"); // a file already in the folder, or none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("written");
        QTest::newRow("empty folder") << QString() << QStringList() << 0 << true;
        QTest::newRow("user data is left alone") << QStringLiteral("mine.txt") << QStringList() << 1 << false;
        QTest::newRow("an old demo root is replaced") << QString::fromUtf8(DemoMarker) << QStringList() << 0 << true;
        QTest::newRow("bad seed") << QString() << QStringList({QStringLiteral("--seed"), QStringLiteral("x1")}) << 2 << false;
        const auto args = [](std::initializer_list<const char*> a) {
            QStringList l;
            for (const char* s : a)
                l << QString::fromUtf8(s);
            return l;
        };
        QTest::newRow("first year before 1986") << QString() << args({"--seasons", "1", "--first-year", "1985"}) << 2 << false;
        QTest::newRow("first year after 2030") << QString() << args({"--seasons", "1", "--first-year", "2031"}) << 2 << false;
        QTest::newRow("beyond 2068") << QString() << args({"--seasons", "40", "--first-year", "2030"}) << 2 << false;
        QTest::newRow("first year without seasons") << QString() << args({"--first-year", "2001"}) << 2 << false;
        QTest::newRow("archives of 2000") << QString() << args({"--seasons", "1", "--first-year", "2000", "--archives"}) << 2 << false;
    }
    void sampledataTool()
    {
        QFETCH(QString, existing);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, written);
        const QString tool = QStringLiteral(TS_BIN_DIR "/sampledata");
        QVERIFY2(QFile::exists(tool), "build the sampledata target first");
        QTemporaryDir dir;
        if (!existing.isEmpty())
            QVERIFY(writeBytes(dir.filePath(existing), "x"));
        QProcess p;
        p.start(tool, QStringList{QStringLiteral("--out"), dir.path()} + arguments);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("kishu.dat"))), written);
        if (!existing.isEmpty() && existing != QString::fromUtf8(DemoMarker))
            QCOMPARE(readAll(dir.filePath(existing)), QByteArray("x"));
    }

    void sameSeedSameSeason()
    {
        const Season again = simulateSeason(DefaultSeed);
        const Season other = simulateSeason(DefaultSeed + 1);
        const Season& s = season(DefaultSeed);
        QCOMPARE(jockeyFile(again.jockeys), jockeyFile(s.jockeys));
        QCOMPARE(horseFile(again.days.back().day), horseFile(s.days.back().day));
        QCOMPARE(resultsFile(again.days.front().day, again.days.front().results),
                 resultsFile(s.days.front().day, s.days.front().results));
        QVERIFY(horseFile(other.days.back().day) != horseFile(s.days.back().day));
    }
};

QTEST_GUILESS_MAIN(TstFixtures)
#include "tst_fixtures.moc"
