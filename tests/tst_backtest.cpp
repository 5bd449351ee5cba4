#include "analysis/backtest.h"
#include "analysis/raceview.h"
#include "datastore/results.h"
#include "platform/text.h"
#include "support/fixtureroot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace ts;
using namespace ts::fixture;
using backtest::Report;

Q_DECLARE_METATYPE(ts::backtest::Filter)

namespace {

// A field whose runner n has one past run (東京 turf 1600 m) run in `times[n - 1]`: the faster the
// run, the higher the score, half a second apart is about three points.
Race field(const std::vector<const char*>& times)
{
    Race r;
    for (const char* t : times) {
        Runner runner;
        PastRun run;
        run.time = QString::fromUtf8(t);
        runner.runs = {run};
        r.runners.push_back(runner);
    }
    return r;
}
// Runners ranked 1, 2, ... n by the prediction.
Race ranked(int n)
{
    static const char* const times[] = {"1330", "1335", "1340", "1345", "1350",
                                        "1355", "1360", "1365", "1370", "1375"};
    return field(std::vector<const char*>(times, times + n));
}

// Results with finishing places and popularity ranks by horse number.
RaceResult result(const std::vector<int>& places, const std::vector<int>& popularity)
{
    RaceResult r;
    for (std::size_t i = 0; i < places.size(); ++i) {
        ResultLine l;
        l.place = digitsOf(places[i], 2);
        l.popularity = digitsOf(popularity[i], 2);
        r.lines.push_back(l);
    }
    return r;
}

RaceDay dayAt(const char* course, const char* kai, const char* nithi, std::vector<Race> races)
{
    RaceDay d;
    d.course = QString::fromUtf8(course);
    d.kai = QString::fromUtf8(kai);
    d.nithi = QString::fromUtf8(nithi);
    d.races = std::move(races);
    return d;
}

// 96東京31, 5 October 1996, every figure counted by hand in handComputed():
//   race 1, 8 runners ranked 1 to 8: 1 wins (単勝 250), 3 second, 5 third; quinella 1-3 800.
//   race 2, 6 runners ranked 6, 5, 4, 3, 2, 1: a dead heat for first of 2 (410) and 5 (330);
//     quinella 2-5 900.
//   race 3, 10 runners ranked 1 to 10: 1 wins (200), 2 and 3 dead-heat for second: quinella 1-2 500
//     and second quinella 1-3 700.
//   race 4, 4 runners ranked 1 to 4: 2 wins (180), 1 second; quinella 1-2 300 (no ticket: too few).
//   race 5, 5 runners: no results record.
RaceDay tokyo()
{
    Race reversed = field({"1355", "1350", "1345", "1340", "1335", "1330"});
    return dayAt("05", "3", "1", {ranked(8), reversed, ranked(10), ranked(4), ranked(5)});
}

std::vector<RaceResult> tokyoResults()
{
    RaceResult r1 = result({1, 4, 2, 5, 3, 6, 7, 8}, {1, 3, 2, 4, 5, 6, 7, 8});
    r1.win = {1, 0, 250};
    r1.quinella = {1, 3, 800};
    RaceResult r2 = result({6, 1, 5, 3, 1, 4}, {3, 4, 5, 6, 1, 2});
    r2.win = {2, 0, 410};
    r2.win2 = {5, 0, 330}; // the tickets on 5 are paid by the second win entry
    r2.quinella = {2, 5, 900};
    RaceResult r3 = result({1, 2, 2, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 1, 4, 5, 6, 7, 8, 9, 10});
    r3.win = {1, 0, 200};
    r3.quinella = {1, 2, 500};
    r3.quinella2 = {3, 1, 700}; // stored the other way round: the pair is unordered
    RaceResult r4 = result({2, 1, 3, 4}, {2, 1, 3, 4});
    r4.win = {2, 0, 180};
    r4.quinella = {1, 2, 300};
    std::vector<RaceResult> all = {r1, r2, r3, r4};
    for (RaceResult& r : all) {
        r.month = QStringLiteral("10");
        r.day = QStringLiteral("05");
    }
    return all;
}

// Five runners ranked 1 to 5, finishing and favoured in that order: 単勝 1 150, quinella 1-2 400.
RaceResult plainResult(const char* month, const char* day)
{
    RaceResult r = result({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
    r.win = {1, 0, 150};
    r.quinella = {1, 2, 400};
    r.month = QString::fromUtf8(month);
    r.day = QString::fromUtf8(day);
    return r;
}

QString skippedText(const backtest::Skipped& s)
{
    return s.day + u' ' + QString::number(s.race) + u' ' + backtest::whyText(s.why);
}
QStringList skippedTexts(const Report& r)
{
    QStringList out;
    for (const backtest::Skipped& s : r.skipped)
        out << skippedText(s);
    return out;
}

QJsonObject tickets(int tickets, int hits, int stake, int payback)
{
    return {{u"tickets"_qs, tickets}, {u"hits"_qs, hits}, {u"stake"_qs, stake}, {u"return"_qs, payback}};
}
QJsonObject marks(int runners, int wins, int top2, int top3)
{
    return {{u"runners"_qs, runners}, {u"wins"_qs, wins}, {u"top2"_qs, top2}, {u"top3"_qs, top3}};
}

QProcess* runCli(QProcess& p, const QStringList& args)
{
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
    p.waitForFinished(60000);
    return &p;
}

} // namespace

class TstBacktest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture's prediction is what the figures below were counted from.
    void fixtureRanking()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(tokyo(), tokyoResults()));
        QVERIFY(root.openDay(tokyo()));
        const std::vector<std::vector<int>> expected = {
            {1, 2, 3, 4, 5, 6, 7, 8}, {6, 5, 4, 3, 2, 1, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 0, 0, 0, 0}};
        for (int r = 1; r <= 4; ++r) {
            const auto& order = loadRace(openFiles(), r).prediction.recommended;
            QCOMPARE(std::vector<int>(order.begin() + 1, order.end()), expected[std::size_t(r - 1)]);
        }
    }

    // Every figure of the 96東京31 fixture, counted by hand, through the real command-line tool.
    void handComputed()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(tokyo(), tokyoResults()));
        QProcess p;
        runCli(p, {u"backtest"_qs, u"--root"_qs, root.path(), u"--json"_qs});
        QCOMPARE(p.exitCode(), 0);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);

        const QJsonObject expected{
            {u"days"_qs, 1},
            {u"races"_qs, 4},
            {u"skipped"_qs,
             QJsonArray{QJsonObject{{u"day"_qs, u8("96東京31.dat")}, {u"race"_qs, 5}, {u"why"_qs, u8("成績レコードなし")}}}},
            {u"marks"_qs,
             QJsonObject{
                 // ◎: 1 (won), 6 (4th), 1 (won), 1 (2nd)
                 {u8("◎"), marks(4, 2, 3, 3)},
                 // ○: 2 (4th), 5 (dead heat, won), 2 (2nd), 2 (won)
                 {u8("○"), marks(4, 2, 3, 3)},
                 // ▲: 3 (2nd), 4 (3rd), 3 (dead heat, 2nd), 3 (3rd)
                 {u8("▲"), marks(4, 0, 2, 4)},
                 // △: 4, 5 (3rd); 3, 2 (dead heat, won); 4, 5; 4
                 {u8("△"), marks(7, 1, 1, 2)},
                 {u8("Ｘ"), marks(7, 0, 0, 0)},
                 {u"none"_qs, marks(2, 0, 0, 0)}, // 9 and 10 of race 3
             }},
            // Win on places 1 and 2: 1 (250) and 2; 6 and 5 (330); 1 (200) and 2; 1 and 2 (180).
            {u"win"_qs, tickets(8, 4, 800, 960)},
            // Quinella pairs: 1-2, 1-3 (800), 2-3; 5-6, 4-6; 1-2 (500), 1-3 (700, the second quinella),
            // 2-3, 1-4, 3-4, 1-5; none for the field of four.
            {u"quinella"_qs, tickets(11, 3, 1100, 2000)},
            {u"baseline"_qs,
             QJsonObject{
                 // Favourites 1 (250), 5 (330), 3, 2 (180).
                 {u"win"_qs, tickets(4, 3, 400, 760)},
                 // 1-3 (800), 5-6, 1-3 (700); none for the field of four.
                 {u"quinella"_qs, tickets(3, 2, 300, 1500)},
             }},
        };
        QVERIFY2(o == expected, QJsonDocument(o).toJson().constData());
    }

    // The text table shows the same figures under Japanese headings.
    void textTable()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(tokyo(), tokyoResults()));
        QProcess p;
        runCli(p, {u"backtest"_qs, u"--root"_qs, root.path()});
        QCOMPARE(p.exitCode(), 0);
        QStringList lines;
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            lines << l.simplified();
        QVERIFY(lines.contains(u8("バックテスト 1日 4レース 対象外 1")));
        QVERIFY(lines.contains(u8("印 頭数 1着 1着率 2着内 2着内率 3着内 3着内率")));
        QVERIFY(lines.contains(u8("▲ 4 0 0.0% 2 50.0% 4 100.0%")));
        QVERIFY(lines.contains(u8("無印 2 0 0.0% 0 0.0% 0 0.0%")));
        QVERIFY(lines.contains(u8("単勝 推奨 8 4 50.0% ¥800 ¥960 120.0%")));
        QVERIFY(lines.contains(u8("馬番連勝 1・2番人気 3 2 66.7% ¥300 ¥1500 500.0%")));
        QVERIFY(lines.contains(u8("96東京31.dat 5R 成績レコードなし")));
    }

    // Which days count and why races are left out, through the filters.
    void filters_data()
    {
        QTest::addColumn<backtest::Filter>("filter");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("races");
        QTest::addColumn<QStringList>("skipped");
        const QStringList nakayama = {u8("96中山31.dat 2 出走頭数が読めない"), u8("96中山31.dat 3 払戻が読めない"),
                                      u8("96中山31.dat 4 着順が読めない")};
        const QString noHorses = u8("96阪神11.dat 0 出馬表・馬ﾌｧｲﾙが開けない");
        const QString noDate = u8("96福島11.dat 0 日付が読めない");
        const QString tokyoRace5 = u8("96東京31.dat 5 成績レコードなし");
        // Without a date range the day without a date counts; 96京都11 has no results and never does.
        QTest::newRow("all") << backtest::Filter{} << 3 << 1 + 4 + 1 << nakayama + QStringList{tokyoRace5, noHorses};
        QTest::newRow("course") << backtest::Filter{{}, {}, u8("中山")} << 1 << 1 << nakayama;
        QTest::newRow("other course") << backtest::Filter{{}, {}, u8("札幌")} << 0 << 0 << QStringList{};
        const backtest::Filter september{backtest::dateKey(u"960901"_qs), backtest::dateKey(u"960928"_qs), {}};
        // A day outside the range is left before it is opened: 96阪神11 (1 October) is not listed.
        QTest::newRow("to the day, inclusive") << september << 1 << 1 << nakayama + QStringList{noDate};
        const backtest::Filter october{backtest::dateKey(u"961005"_qs), {}, {}};
        QTest::newRow("from the day, inclusive") << october << 1 << 4 << QStringList{tokyoRace5, noDate};
        const backtest::Filter between{backtest::dateKey(u"960929"_qs), backtest::dateKey(u"961004"_qs), {}};
        QTest::newRow("between the days") << between << 0 << 0 << QStringList{noDate, noHorses};
    }
    void filters()
    {
        QFETCH(backtest::Filter, filter);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(tokyo(), tokyoResults()));

        // 96中山31, 28 September: race 1 counts; race 2's field size, race 3's second quinella amount
        // and race 4's place of runner 3 hold no number.
        Race blankField = ranked(5);
        blankField.runnersText = u"  "_qs;
        const RaceDay nakayama = dayAt("06", "3", "1", {ranked(5), blankField, ranked(5), ranked(5)});
        std::vector<RaceResult> nakayamaResults(4, plainResult("09", "28"));
        nakayamaResults[2].quinella2 = {2, 3, 0};
        nakayamaResults[3].lines[2].place = u"x3"_qs;
        QVERIFY(root.fileDay(nakayama));
        QByteArray bytes = resultsFile(nakayama, nakayamaResults);
        bytes.replace(2 * results::RecordSize + results::Uma2Pay.pos - 1, results::Uma2Pay.bytes, "   x   0");
        QVERIFY(writeBytes(root.resultsPath(nakayama), bytes));

        // 96福島11: its results give no date. 96京都11: no results. 96阪神11: its horse file is gone.
        std::vector<RaceResult> undated = {plainResult("  ", "  ")};
        QVERIFY(root.fileDay(dayAt("03", "1", "1", {ranked(5)}), undated));
        QVERIFY(root.fileDay(dayAt("08", "1", "1", {ranked(5)})));
        const RaceDay hanshin = dayAt("09", "1", "1", {ranked(5)});
        QVERIFY(root.fileDay(hanshin, {plainResult("10", "01")}));
        QVERIFY(QFile::remove(root.horsePath(hanshin)));

        FileTable files;
        Report report;
        QCOMPARE(backtest::run(files, filter, report), openday::ReferenceResult::Opened);
        QTEST(report.days, "days");
        QTEST(report.races, "races");
        QTEST(skippedTexts(report), "skipped");
        for (int n = 1; n <= FileTable::MaxNo; ++n)
            QVERIFY(!files.isOpen(n)); // all closed at the end
    }

    // Unusable arguments and a missing reference file end with a message and the exit status.
    void cliErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // a part of stderr
        QTest::newRow("date not a date") << QStringList{u"--from"_qs, u"961332"_qs} << 2 << u"961332"_qs;
        QTest::newRow("date of five digits") << QStringList{u"--to"_qs, u"96100"_qs} << 2 << u"YYMMDD"_qs;
        QTest::newRow("date missing") << QStringList{u"--from"_qs} << 2 << u"YYMMDD"_qs;
        QTest::newRow("from after to") << QStringList{u"--from"_qs, u"961005"_qs, u"--to"_qs, u"960901"_qs} << 2
                                       << u"after"_qs;
        QTest::newRow("unknown course") << QStringList{u"--course"_qs, u8("府中")} << 2 << u8("東京");
        QTest::newRow("stray argument") << QStringList{u"extra"_qs} << 2 << u"extra"_qs;
        QTest::newRow("no standard times") << QStringList{u"--remove-standard"_qs} << 1 << u8("基準Ｔﾌｧｲﾙが見つかりません");
    }
    void cliErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(tokyo(), tokyoResults()));
        if (args.removeAll(u"--remove-standard"_qs))
            QVERIFY(QFile::remove(root.filePath(u8("基準Ｔ.yes"))));
        QProcess p;
        runCli(p, QStringList{u"backtest"_qs, u"--root"_qs, root.path()} + args);
        QTEST(p.exitCode(), "exitCode");
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stderrText.contains(message), qPrintable(stderrText));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    void dateKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key"); // 0: no date
        QTest::newRow("1996") << u"960921"_qs << 19960921;
        QTest::newRow("2001 after 1999") << u"010105"_qs << 20010105;
        QTest::newRow("no 30 February") << u"960230"_qs << 0;
        QTest::newRow("blank") << u"96 921"_qs << 0;
        QTest::newRow("seven digits") << u"9609211"_qs << 0;
    }
    void dateKey()
    {
        QFETCH(QString, text);
        QTEST(backtest::dateKey(text).value_or(0), "key");
    }

    // race --csv: the JSON runners as rows, the five runs spread over five columns, fields with a
    // comma or a quote quoted.
    void raceCsv()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        RaceDay day = tokyo();
        day.races[0].runners[1].name = u8("ウマ,\"イ\"");
        QVERIFY(root.fileDay(day, tokyoResults()));
        QProcess json, csv;
        runCli(json, {u"race"_qs, u"--root"_qs, root.path(), u8("96東京31.dat"), u"1"_qs, u"--json"_qs});
        runCli(csv, {u"race"_qs, u"--root"_qs, root.path(), u8("96東京31.dat"), u"1"_qs, u"--csv"_qs});
        QCOMPARE(csv.exitCode(), 0);
        const QJsonArray runners = QJsonDocument::fromJson(json.readAllStandardOutput())[u"runners"].toArray();
        const QStringList lines = QString::fromUtf8(csv.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 8);

        // The header covers every JSON runner key, an array as KEY1 ... KEY5.
        QStringList expectedHeader;
        const QJsonObject first = runners[0].toObject();
        for (const QString& key : first.keys()) {
            if (!first[key].isArray())
                expectedHeader << key;
            for (int k = 1; k <= 5 && first[key].isArray(); ++k)
                expectedHeader << key + QString::number(k);
        }
        const QStringList header = lines[0].split(u',');
        QVERIFY(lines[0].startsWith(u"uma,waku,sirusi,bamei,"_qs)); // the board's order
        QStringList sorted = header;
        sorted.sort();
        expectedHeader.sort();
        QCOMPARE(sorted, expectedHeader);

        // Row of runner 1: each cell as JSON has it.
        const QStringList row = lines[1].split(u',');
        QCOMPARE(row.size(), header.size());
        const QJsonObject r1 = runners[0].toObject();
        QCOMPARE(row[header.indexOf(u"sirusi"_qs)], u8("◎"));
        QCOMPARE(row[header.indexOf(u"bamei"_qs)], r1[u"bamei"].toString());
        QCOMPARE(row[header.indexOf(u"scores1"_qs)], QString::number(r1[u"scores"][0].toInt()));
        QCOMPARE(row[header.indexOf(u"scoreColors1"_qs)], r1[u"scoreColors"][0].toString());
        QCOMPARE(row[header.indexOf(u"avgAll"_qs)], QString::number(r1[u"avgAll"].toInt()));
        // Runner 2's name is quoted, its quotes doubled.
        QVERIFY2(lines[2].startsWith(u"2,2," + u8("○,\"ウマ,\"\"イ\"\"")), qPrintable(lines[2]));

        QProcess both;
        runCli(both, {u"race"_qs, u"--root"_qs, root.path(), u8("96東京31.dat"), u"1"_qs, u"--csv"_qs, u"--json"_qs});
        QCOMPARE(both.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TstBacktest)
#include "tst_backtest.moc"
