#include "analysis/backtest/backtest.h"
#include "analysis/backtest/report.h"
#include "datastore/era.h"
#include "analysis/raceview.h"
#include "datastore/horsefile.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "support/backtestdays.h"
#include "support/fixtureroot.h"
#include "model/marketreport.h"
#include "model/seasons.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include <cerrno>
#include <unistd.h>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;
using backtest::Report;

Q_DECLARE_METATYPE(ts::backtest::Filter)
Q_DECLARE_METATYPE(ts::backtest::Key)
Q_DECLARE_METATYPE(ts::backtest::RaceTraits)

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

// `o` with only the keys `like` has, at every depth: the figures of before, whatever was added beside.
QJsonValue keysOf(const QJsonValue& o, const QJsonValue& like)
{
    if (like.isObject() && o.isObject()) {
        const QJsonObject from = o.toObject(), keys = like.toObject();
        QJsonObject out;
        for (const QString& key : keys.keys())
            if (from.contains(key))
                out.insert(key, keysOf(from.value(key), keys.value(key)));
        return out;
    }
    if (like.isArray() && o.isArray() && like.toArray().size() == o.toArray().size()) {
        const QJsonArray from = o.toArray(), items = like.toArray();
        QJsonArray out;
        for (qsizetype i = 0; i < from.size(); ++i)
            out.append(keysOf(from[i], items[i]));
        return out;
    }
    return o;
}

// The cells of a line of a text table.
QStringList cellsOf(const QString& line) { return line.simplified().split(u' '); }
// The line of a text table whose first cells are `first`.
QStringList rowStarting(const QStringList& lines, const QStringList& first)
{
    for (const QString& l : lines)
        if (cellsOf(l).mid(0, first.size()) == first)
            return cellsOf(l);
    return {};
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
            const auto& order = loadRace(root.files(), r).prediction.recommended;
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
        QVERIFY2(keysOf(o, expected) == expected, QJsonDocument(o).toJson().constData());

        // Beside them: a win ticket on each runner of a mark. ◎ won race 1 (250) and race 3 (200);
        // ○ won the dead heat of race 2 (330) and race 4 (180).
        const QJsonObject honmei = o[u"marks"][u8("◎")].toObject(), taikou = o[u"marks"][u8("○")].toObject();
        QCOMPARE(honmei[u"winReturn"].toInt(), 450);
        QCOMPARE(honmei[u"winReturnRate"].toDouble(), 450.0 / 400);
        QCOMPARE(taikou[u"winReturn"].toInt(), 510);
        // The intervals: Wilson for 2 of 4 wins; a bootstrap over the four races. Its percentiles,
        // worked out over the 256 equally likely resamples: the win tickets stake 200 a race for 250,
        // 330, 200 and 180 back; a resample's total back is 760 or less in 4.3 % of them (740 or less
        // in 2.0 %), 1190 or more in 3.5 % (1240 or more in 2.0 %): 760 / 800 to 1190 / 800. The
        // quinella staked 300, 200, 600 and nothing for 800, 0, 1200: 5.9 % of the resamples get
        // nothing back, 5.9 % are races 1 and 4 alone (8 / 3).
        const QJsonArray wins95 = honmei[u"wins95"].toArray();
        QVERIFY(qAbs(wins95[0].toDouble() - 0.150) < 5e-4 && qAbs(wins95[1].toDouble() - 0.850) < 5e-4);
        for (const auto& [kind, low, high] : {std::tuple{"win", 0.95, 1.4875}, std::tuple{"quinella", 0.0, 8.0 / 3}}) {
            const QJsonObject t = o[QString::fromUtf8(kind)].toObject();
            QCOMPARE(t[u"returnRate"].toDouble(), t[u"return"].toDouble() / t[u"stake"].toDouble());
            const QJsonArray r95 = t[u"return95"].toArray();
            QVERIFY2(r95.size() == 2 && qAbs(r95[0].toDouble() - low) < 1e-9 && qAbs(r95[1].toDouble() - high) < 1e-9, kind);
        }
        // Against the favourites (100 a race for 250, 330, 0, 180): the difference of the two rates
        // is -1.4625 or less in 3.5 % of the resamples (-1.55 or less in 2.0 %), 0.4375 or more in
        // 3.5 % (0.525 or more in 2.0 %).
        const QJsonObject versus = o[u"versusBaseline"][u"win"].toObject();
        QCOMPARE(versus[u"difference"].toDouble(), 960.0 / 800 - 760.0 / 400);
        const QJsonArray d95 = versus[u"difference95"].toArray();
        QVERIFY2(d95.size() == 2 && qAbs(d95[0].toDouble() + 1.4625) < 1e-9 && qAbs(d95[1].toDouble() - 0.4375) < 1e-9,
                 QJsonDocument(QJsonObject{{u"d"_qs, d95}}).toJson().constData());
    }

    // The favourites' quinella is bought from a field of five on, as the recommended one is: a field
    // of five gets it, a field of four does not.
    void favouriteQuinellaField()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        const RaceDay day = dayAt("05", "3", "1", {ranked(5), ranked(4)});
        RaceResult four = result({1, 2, 3, 4}, {1, 2, 3, 4});
        four.win = {1, 0, 150};
        four.quinella = {1, 2, 300};
        four.month = u"10"_qs;
        four.day = u"05"_qs;
        QVERIFY(root.fileDay(day, {plainResult("10", "05"), four}));
        QProcess p;
        runCli(p, {u"backtest"_qs, u"--root"_qs, root.path(), u"--json"_qs});
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(o[u"races"].toInt(), 2);
        QCOMPARE(keysOf(o[u"baseline"][u"quinella"], tickets(1, 1, 100, 400)), tickets(1, 1, 100, 400)); // 1-2 of the five
        QCOMPARE(keysOf(o[u"baseline"][u"win"], tickets(2, 2, 200, 300)), tickets(2, 2, 200, 300));
    }

    // Results without a quinella payout (a day imported without its payouts) have no pool: their
    // races count for the marks and the win tickets, buy no quinella, and are counted as such.
    void withoutQuinellaPool()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        RaceResult noPool = plainResult("10", "05");
        noPool.quinella = {};
        QVERIFY(root.fileDay(dayAt("05", "3", "1", {ranked(5), ranked(5)}), {plainResult("10", "05"), noPool}));
        QProcess p;
        runCli(p, {u"backtest"_qs, u"--root"_qs, root.path(), u"--json"_qs});
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(o[u"races"].toInt(), 2);
        QCOMPARE(o[u"races_without_quinella"].toInt(), 1);
        QCOMPARE(o[u"baseline"][u"win"][u"tickets"].toInt(), 2);
        QCOMPARE(o[u"baseline"][u"quinella"][u"tickets"].toInt(), 1); // the race with its pool only
        QCOMPARE(o[u"baseline"][u"quinella"][u"hits"].toInt(), 1);
        QProcess text;
        runCli(text, {u"backtest"_qs, u"--root"_qs, root.path()});
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(u8("馬連の払戻なし 1レース")));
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
        QVERIFY(lines.contains(
            u8("印 頭数 1着 1着率 95%区間 2着内 2着内率 95%区間 3着内 3着内率 95%区間 単勝回収率 95%区間")));
        // Wilson: 0 of 4 is 0 to 49.0 %, 2 of 4 is 15.0 to 85.0 %, 4 of 4 is 51.0 to 100 %.
        QVERIFY(!rowStarting(lines, cellsOf(u8("▲ 4 0 0.0% 0.0-49.0 2 50.0% 15.0-85.0 4 100.0% 51.0-100.0 0.0%"))).isEmpty());
        QVERIFY(!rowStarting(lines, cellsOf(u8("無印 2 0 0.0% 0.0-65.8 0 0.0% 0.0-65.8 0 0.0% 0.0-65.8 0.0%"))).isEmpty());
        QVERIFY(lines.contains(u8("馬券 点数 的中 的中率 95%区間 投資 払戻 回収率 95%区間")));
        const QStringList win = rowStarting(lines, cellsOf(u8("単勝 推奨 8 4 50.0% 21.5-78.5 ¥800 ¥960 120.0%")));
        QCOMPARE(win.size(), 10);
        QVERIFY(!rowStarting(lines, cellsOf(u8("馬番連勝 1・2番人気 3 2 66.7% 20.8-93.9 ¥300 ¥1500 500.0%"))).isEmpty());
        // 120.0 % less 190.0 %, the interval after it.
        QVERIFY(!rowStarting(lines, cellsOf(u8("推奨単勝 − 1番人気: -70.0 pt (95%:"))).isEmpty());
        QVERIFY(lines.contains(u8("96東京31.dat 5R 成績レコードなし")));
    }

    // A day's date is that of its first results record with one, however far into the file.
    void dateOfALaterRecord()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        const std::vector<Race> races(6, ranked(5));
        std::vector<RaceResult> late(6, plainResult("  ", "  "));
        late[5] = plainResult("10", "05"); // the sixth race, beyond the start read first
        QVERIFY(root.fileDay(dayAt("05", "4", "1", races), late));
        QVERIFY(root.fileDay(dayAt("06", "4", "1", races), std::vector<RaceResult>(6, plainResult("  ", "  "))));
        QVERIFY(root.fileDay(dayAt("09", "4", "1", {ranked(5)}), {plainResult("09", "28")}));
        QStringList dated;
        for (const backtest::DayRef& d : backtest::daysToCount({}))
            dated << d.name + u' ' + QString::number(d.date);
        QCOMPARE(dated, (QStringList{u8("96阪神41.dat ") + QString::number(*era::dateKey(u"960928"_qs)),
                                     u8("96東京41.dat ") + QString::number(*era::dateKey(u"961005"_qs)),
                                     u8("96中山41.dat 0")}));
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
        // Days in date order: 中山 28 September, 阪神 1 October, 東京 5 October, the undated 福島 last.
        QTest::newRow("all") << backtest::Filter{} << 3 << 1 + 4 + 1 << nakayama + QStringList{noHorses, tokyoRace5};
        QTest::newRow("course") << backtest::Filter{{}, {}, u8("中山")} << 1 << 1 << nakayama;
        QTest::newRow("other course") << backtest::Filter{{}, {}, u8("札幌")} << 0 << 0 << QStringList{};
        const backtest::Filter september{era::dateKey(u"960901"_qs), era::dateKey(u"960928"_qs), {}};
        // A day outside the range is left before it is opened: 96阪神11 (1 October) is not listed.
        QTest::newRow("to the day, inclusive") << september << 1 << 1 << nakayama + QStringList{noDate};
        const backtest::Filter october{era::dateKey(u"961005"_qs), {}, {}};
        QTest::newRow("from the day, inclusive") << october << 1 << 4 << QStringList{tokyoRace5, noDate};
        const backtest::Filter between{era::dateKey(u"960929"_qs), era::dateKey(u"961004"_qs), {}};
        QTest::newRow("between the days") << between << 0 << 0 << QStringList{noHorses, noDate};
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
        QCOMPARE(backtest::run(files, {filter}, report), openday::ReferenceResult::Opened);
        QTEST(report.total.days, "days");
        QTEST(report.total.races, "races");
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

    // Each breakdown of the mixed days: the groups hand-counted, in order; their races add up to
    // the total, and every counted race lies in the one group groupOf gives it.
    void breakdown_data()
    {
        QTest::addColumn<backtest::Key>("key");
        QTest::addColumn<QStringList>("groups"); // label:races
        QTest::newRow("course") << backtest::Key::Course << QStringList{u8("東京:2"), u8("中山:2")};
        QTest::newRow("surface") << backtest::Key::Surface << QStringList{u8("芝:2"), u8("ダート:1"), u8("障害:1")};
        QTest::newRow("distance") << backtest::Key::Distance
                                  << QStringList{u8("1000-1300m:1"), u8("1301-1899m:1"), u8("1900-2100m:1"), u8("2701m-:1")};
        QTest::newRow("class") << backtest::Key::Class
                               << QStringList{u8("未勝利:1"), u8("500万以下:1"), u8("オープン:1"), u8("障害:1")};
        QTest::newRow("runners") << backtest::Key::Runners
                                 << QStringList{u8("-8頭:1"), u8("9-12頭:1"), u8("13-16頭:1"), u8("17-18頭:1")};
        QTest::newRow("going") << backtest::Key::Going << QStringList{u8("良:1"), u8("稍重:1"), u8("重:1"), u8("不良:1")};
        QTest::newRow("month") << backtest::Key::Month << QStringList{u8("10月:2"), u8("12月:2")};
        QTest::newRow("year") << backtest::Key::Year << QStringList{u8("1996:4")};
    }
    void breakdown()
    {
        QFETCH(backtest::Key, key);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(MixedDays().file(root));
        FileTable files;
        Report report;
        std::vector<backtest::RaceOutcome> outcomes;
        backtest::Options options;
        options.by = key;
        options.onRace = [&](const backtest::RaceOutcome& o) { outcomes.push_back(o); };
        QCOMPARE(backtest::run(files, options, report), openday::ReferenceResult::Opened);
        QCOMPARE(report.total.races, 4);
        QCOMPARE(report.total.days, 2);

        QStringList groups;
        int races = 0, runners = 0;
        for (const backtest::Group& g : report.groups) {
            groups << g.key.label + u':' + QString::number(g.figures.races);
            races += g.figures.races;
            for (const backtest::MarkCounts& m : g.figures.marks)
                runners += m.runners;
            int inGroup = 0;
            for (const backtest::RaceOutcome& o : outcomes)
                inGroup += backtest::groupOf(key, o.traits) == g.key ? 1 : 0;
            QCOMPARE(inGroup, g.figures.races);
        }
        QTEST(groups, "groups");
        QCOMPARE(races, report.total.races);
        QCOMPARE(runners, 8 + 10 + 13 + 17);
        QCOMPARE(int(outcomes.size()), 4);
    }

    // The breakdown through the command line: the JSON form, one group's figures counted by hand,
    // the text rows and the CSV rows.
    void breakdownCli()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(MixedDays().file(root));
        QProcess p;
        runCli(p, {u"backtest"_qs, u"--root"_qs, root.path(), u"--by"_qs, u"surface"_qs, u"--json"_qs});
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(o[u"by"].toString(), u"surface"_qs);
        QCOMPARE(o[u"total"][u"races"].toInt(), 4);
        QCOMPARE(o[u"total"][u"skipped"].toArray().size(), 0);
        const QJsonArray groups = o[u"groups"].toArray();
        QCOMPARE(groups.size(), 3);
        const QJsonObject turf = groups[0].toObject();
        QCOMPARE(turf[u"key"].toString(), u8("芝"));
        QCOMPARE(turf[u"days"].toInt(), 2);
        QCOMPARE(turf[u"races"].toInt(), 2);
        // ◎ is runner 1: it wins 東京 R1 and is second in 中山 R2.
        QCOMPARE(keysOf(turf[u"marks"][u8("◎")], marks(2, 1, 2, 2)), marks(2, 1, 2, 2));
        // Win on runners 1 and 2 in both: 1 pays 250, 2 pays 400.
        QCOMPARE(keysOf(turf[u"win"], tickets(4, 2, 400, 650)), tickets(4, 2, 400, 650));
        // Favourite 1 in both: it wins one, 250.
        QCOMPARE(keysOf(turf[u"baseline"][u"win"], tickets(2, 1, 200, 250)), tickets(2, 1, 200, 250));

        QProcess text;
        runCli(text, {u"backtest"_qs, u"--root"_qs, root.path(), u"--by"_qs, u"surface"_qs});
        QCOMPARE(text.exitCode(), 0);
        QStringList lines;
        for (const QString& l : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n'))
            lines << l.simplified();
        // Quinella pairs by field size 8, 10, 13, 17: 3, 6, 9, 12, each race's 1-2 or 1-3 among them.
        QVERIFY(lines.contains(u8("区分 レース ◎頭数 ◎1着率 95%区間 ◎3着内率 95%区間 単勝推奨 95%区間 馬連推奨 95%区間 "
                                  "単勝1人気 95%区間 馬連1・2人気 95%区間")));
        // Every other cell from the fourth on is an interval.
        const auto rates = [](const QStringList& cells) {
            QStringList out = cells.mid(0, 3);
            for (qsizetype i = 3; i < cells.size(); i += 2)
                out << cells[i];
            return out;
        };
        QCOMPARE(rates(rowStarting(lines, {u8("芝")})), cellsOf(u8("芝 2 2 50.0% 100.0% 162.5% 80.0% 125.0% 600.0%")));
        QCOMPARE(rates(rowStarting(lines, {u8("合計")})), cellsOf(u8("合計 4 4 50.0% 100.0% 120.0% 80.0% 140.0% 450.0%")));

        QProcess csv;
        runCli(csv, {u"backtest"_qs, u"--root"_qs, root.path(), u"--by"_qs, u"surface"_qs, u"--csv"_qs});
        QCOMPARE(csv.exitCode(), 0);
        const QStringList rows = QString::fromUtf8(csv.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 1 + 3 + 1);
        const QStringList header = rows[0].split(u',');
        const QStringList turfRow = rows[1].split(u',');
        QCOMPARE(turfRow.size(), header.size());
        QCOMPARE(turfRow[header.indexOf(u"key"_qs)], u8("芝"));
        QCOMPARE(turfRow[header.indexOf(u"races"_qs)], u"2"_qs);
        QCOMPARE(turfRow[header.indexOf(u"winReturn"_qs)], u"650"_qs);
        QCOMPARE(turfRow[header.indexOf(u"winReturnRate"_qs)], u"162.5"_qs);
        QVERIFY(rows.last().startsWith(u8("合計,2,4,")));
    }

    // Band edges and codes: every race goes to one group, the unreadable to their own.
    void groupOf_data()
    {
        QTest::addColumn<backtest::Key>("key");
        QTest::addColumn<backtest::RaceTraits>("race");
        QTest::addColumn<QString>("label");
        const auto race = [](int distance, int runners, const char* track, const char* category, const char* classCode,
                             const char* going, int date) {
            return backtest::RaceTraits{date, u"05"_qs, u8(track), distance, u8(category), u8(classCode), runners, u8(going)};
        };
        const backtest::RaceTraits plain = race(1600, 12, "11", "13", "005", "1", 19961005);
        QTest::newRow("1300 m sprint") << backtest::Key::Distance << race(1300, 12, "11", "13", "005", "1", 0) << u8("1000-1300m");
        QTest::newRow("1301 m mile") << backtest::Key::Distance << race(1301, 12, "11", "13", "005", "1", 0) << u8("1301-1899m");
        QTest::newRow("1900 m") << backtest::Key::Distance << race(1900, 12, "11", "13", "005", "1", 0) << u8("1900-2100m");
        QTest::newRow("2101 m long") << backtest::Key::Distance << race(2101, 12, "11", "13", "005", "1", 0) << u8("2101-2700m");
        QTest::newRow("2701 m") << backtest::Key::Distance << race(2701, 12, "11", "13", "005", "1", 0) << u8("2701m-");
        QTest::newRow("no distance") << backtest::Key::Distance << race(0, 12, "11", "13", "005", "1", 0) << u8("不明");
        QTest::newRow("8 runners") << backtest::Key::Runners << race(1600, 8, "11", "13", "005", "1", 0) << u8("-8頭");
        QTest::newRow("9 runners") << backtest::Key::Runners << race(1600, 9, "11", "13", "005", "1", 0) << u8("9-12頭");
        QTest::newRow("16 runners") << backtest::Key::Runners << race(1600, 16, "11", "13", "005", "1", 0) << u8("13-16頭");
        QTest::newRow("18 runners") << backtest::Key::Runners << race(1600, 18, "11", "13", "005", "1", 0) << u8("17-18頭");
        QTest::newRow("dirt") << backtest::Key::Surface << race(1600, 12, "24", "13", "005", "1", 0) << u8("ダート");
        QTest::newRow("unknown track") << backtest::Key::Surface << race(1600, 12, "99", "13", "005", "1", 0) << u8("障害");
        QTest::newRow("no surface filed") << backtest::Key::Surface << race(1600, 12, "  ", "13", "005", "1", 0) << u8("不明");
        QTest::newRow("no condition filed") << backtest::Key::Class << race(1600, 12, "11", "  ", "", "1", 0) << u8("不明");
        QTest::newRow("debut") << backtest::Key::Class << race(1600, 12, "11", "11", "701", "1", 0) << u8("新馬");
        QTest::newRow("1500万 not for 3歳") << backtest::Key::Class << race(1600, 12, "11", "11", "015", "1", 0) << u8("その他");
        QTest::newRow("steeplechase") << backtest::Key::Class << race(3000, 12, "51", "19", "999", "1", 0) << u8("障害");
        QTest::newRow("going unknown") << backtest::Key::Going << race(1600, 12, "11", "13", "005", "7", 0) << u8("不明");
        QTest::newRow("month") << backtest::Key::Month << plain << u8("10月");
        QTest::newRow("no date") << backtest::Key::Month << race(1600, 12, "11", "13", "005", "1", 0) << u8("不明");
        QTest::newRow("year 2001") << backtest::Key::Year << race(1600, 12, "11", "13", "005", "1", 20010105) << u8("2001");
        QTest::newRow("other course") << backtest::Key::Course
                                      << backtest::RaceTraits{0, u"12"_qs, u"11"_qs, 1600, u"13"_qs, u"005"_qs, 12, u"1"_qs}
                                      << u8("他場");
    }
    void groupOf()
    {
        QFETCH(backtest::Key, key);
        QFETCH(backtest::RaceTraits, race);
        const backtest::GroupOf g = backtest::groupOf(key, race);
        QTEST(g.label, "label");
        // The group is one of those the key lists (years are open-ended).
        if (key != backtest::Key::Year) {
            const auto all = backtest::groupsOf(key);
            QCOMPARE(std::count(all.begin(), all.end(), g), 1);
        }
    }

    // Races filtered by surface, distance band and class: only the chosen group counts.
    void raceFilters()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(MixedDays().file(root));
        const auto count = [](const backtest::Filter& f) {
            FileTable files;
            Report report;
            backtest::run(files, {f}, report);
            return std::pair{report.total.days, report.total.races};
        };
        backtest::Filter turf;
        turf.surface = 0;
        QCOMPARE(count(turf), (std::pair{2, 2}));
        backtest::Filter sprint;
        sprint.distance = 0;
        QCOMPARE(count(sprint), (std::pair{1, 1}));
        backtest::Filter open;
        open.raceClass = 6;
        open.course = u8("中山");
        QCOMPARE(count(open), (std::pair{1, 1}));
    }

    // Days come in date order whatever their names; the progress call sees each and can stop.
    void dateOrderAndProgress()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(MixedDays().file(root));
        // 96札幌11 sorts first by name but races last, on 20 December.
        QVERIFY(root.fileDay(dayAt("01", "1", "1", {ranked(5)}), {plainResult("12", "20")}));
        std::vector<QString> order;
        std::vector<std::pair<int, int>> progress;
        backtest::Options options;
        options.onRace = [&](const backtest::RaceOutcome& o) { order.push_back(o.day + u' ' + QString::number(o.race)); };
        options.onDay = [&](int done, int total) {
            progress.push_back({done, total});
            return done < 2;
        };
        FileTable files;
        Report report;
        QCOMPARE(backtest::run(files, options, report), openday::ReferenceResult::Opened);
        QCOMPARE(order, (std::vector<QString>{u8("96東京31.dat 1"), u8("96東京31.dat 2"), u8("96中山41.dat 1"),
                                              u8("96中山41.dat 2")}));
        QCOMPARE(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
        QCOMPARE(report.total.days, 2); // stopped before the third
    }

    // A card cut short, an empty card, a short horse file: every race the day's files announce and
    // that cannot be read is listed, and a day of which nothing could be read is no day counted.
    void unreadableCards()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        // 96東京31: four races, the card cut inside the entries of race 3.
        const RaceDay cut = dayAt("05", "3", "1", {ranked(5), ranked(5), ranked(5), ranked(5)});
        const std::vector<RaceResult> four(4, plainResult("10", "05"));
        QVERIFY(root.fileDay(cut, four));
        QVERIFY(writeBytes(root.cardPath(cut), cardFile(cut).left(2 * card::RecordSize + card::EntryStart + 30)));
        // 96中山31: an empty card file with the results of two races.
        const RaceDay empty = dayAt("06", "3", "1", {ranked(5), ranked(5)});
        QVERIFY(root.fileDay(empty, {plainResult("09", "28"), plainResult("09", "28")}));
        QVERIFY(writeBytes(root.cardPath(empty), {}));
        // 96阪神31: the horse file ends inside the runners of race 2.
        const RaceDay shortHorses = dayAt("09", "3", "1", {ranked(5), ranked(5)});
        QVERIFY(root.fileDay(shortHorses, {plainResult("10", "06"), plainResult("10", "06")}));
        QVERIFY(writeBytes(root.horsePath(shortHorses), horseFile(shortHorses).left(8 * horse::RecordSize)));
        // 96京都31: card and results both empty.
        const RaceDay nothing = dayAt("08", "3", "1", {ranked(5)});
        QVERIFY(root.fileDay(nothing, {plainResult("10", "06")}));
        QVERIFY(writeBytes(root.cardPath(nothing), {}));
        QVERIFY(writeBytes(root.resultsPath(nothing), {}));

        FileTable files;
        Report report;
        QCOMPARE(backtest::run(files, {}, report), openday::ReferenceResult::Opened);
        QCOMPARE(report.total.days, 2);  // 東京 (races 1, 2) and 阪神 (race 1)
        QCOMPARE(report.total.races, 3);
        QCOMPARE(skippedTexts(report),
                 (QStringList{u8("96中山31.dat 1 出馬表が途中で切れている"), u8("96中山31.dat 2 出馬表が途中で切れている"),
                              u8("96東京31.dat 3 出馬表が途中で切れている"), u8("96東京31.dat 4 出馬表が途中で切れている"),
                              u8("96阪神31.dat 2 馬ﾌｧｲﾙが途中で切れている"), u8("96京都31.dat 0 レースなし")}));
    }

    // Results that cannot be of the card's field (every digit 9, or another day's) are left out with
    // their reason, the races beside them counted.
    void resultsOutsideTheField()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        const RaceDay day = dayAt("05", "3", "1", {ranked(5), ranked(5), ranked(5), ranked(5)});
        RaceResult nines = result({99, 99, 99, 99, 99}, {1, 2, 3, 4, 5});
        nines.win = {99, 0, 9999999};
        RaceResult winOutside = plainResult("10", "05");
        winOutside.win = {9, 0, 150};
        RaceResult quinellaOutside = plainResult("10", "05");
        quinellaOutside.quinella = {1, 6, 400};
        QVERIFY(root.fileDay(day, {nines, winOutside, quinellaOutside, plainResult("10", "05")}));
        FileTable files;
        Report report;
        QCOMPARE(backtest::run(files, {}, report), openday::ReferenceResult::Opened);
        QCOMPARE(report.total.races, 1);
        QCOMPARE(skippedTexts(report), (QStringList{u8("96東京31.dat 1 着順・馬番が出走頭数を超える"),
                                                    u8("96東京31.dat 2 着順・馬番が出走頭数を超える"),
                                                    u8("96東京31.dat 3 着順・馬番が出走頭数を超える")}));
    }

    // A folder or file of the tree that is there but cannot be read is named and counted, never
    // taken for one that is not there; the days beside it are counted.
    void unreadableTree_data()
    {
        QTest::addColumn<QString>("path"); // relative to the root
        QTest::newRow("racecourse folder") << u8("開催場/中山");
        QTest::newRow("meeting folder") << u8("開催場/中山/3");
        QTest::newRow("card file") << u8("開催場/中山/3/96中山31.dat");
        QTest::newRow("results file") << u8("成績/96中山31.sei");
    }
    void unreadableTree()
    {
        QFETCH(QString, path);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(dayAt("05", "3", "1", {ranked(5)}), {plainResult("10", "05")}));
        QVERIFY(root.fileDay(dayAt("06", "3", "1", {ranked(5)}), {plainResult("10", "06")}));
        const QString denied = root.filePath(path);
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString& p) {
            return s == fs::Step::Read && QDir::cleanPath(p) == QDir::cleanPath(denied) ? EACCES : 0;
        });
        FileTable files;
        Report report;
        QCOMPARE(backtest::run(files, {}, report), openday::ReferenceResult::Opened);
        QStringList listed;
        const QStringList cards = openday::filedCardFiles(&listed);
        fs::setFaultHook(previous);
        QCOMPARE(report.total.days, 1);
        QCOMPARE(report.unreadable, QStringList{QDir::cleanPath(denied) + u" (Permission denied)"});
        QCOMPARE(cards.size(), path.startsWith(u8("成績")) ? 2 : 1);
        QCOMPARE(listed.size(), path.startsWith(u8("成績")) ? 0 : 1);
    }
    // The command line says so on stderr, one line per path and their count.
    void unreadableTreeCli()
    {
        if (::geteuid() == 0)
            QSKIP("the rights of a folder or file do not hold for root");
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(dayAt("05", "3", "1", {ranked(5)}), {plainResult("10", "05")}));
        QVERIFY(root.fileDay(dayAt("06", "3", "1", {ranked(5)}), {plainResult("10", "06")}));
        const QString denied = root.filePath(u8("開催場/中山/3"));
        QVERIFY(QFile::setPermissions(denied, {}));
        for (const QString& command : {u"days"_qs, u"backtest"_qs}) {
            QProcess p;
            runCli(p, {command, u"--root"_qs, root.path()});
            const QString errors = QString::fromUtf8(p.readAllStandardError());
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(errors.contains(u8("1件")) && errors.contains(QDir::cleanPath(denied)), qPrintable(errors));
        }
        QFile::setPermissions(denied, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void cliArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown key") << QStringList{u"--by"_qs, u"jockey"_qs} << u"course surface distance"_qs;
        QTest::newRow("key missing") << QStringList{u"--by"_qs} << u"--by needs"_qs;
        QTest::newRow("json and csv") << QStringList{u"--json"_qs, u"--csv"_qs} << u"exclude"_qs;
    }
    void cliArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        FixtureRoot root;
        QVERIFY(root.isValid());
        QProcess p;
        runCli(p, QStringList{u"backtest"_qs, u"--root"_qs, root.path()} + args);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(message));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    // Pari-mutuel payouts per 100 yen: rounded down to 10 yen, never under 100 yen.
    void poolPayouts_data()
    {
        QTest::addColumn<double>("takeout");
        QTest::addColumn<double>("share");
        QTest::addColumn<qlonglong>("yen");
        QTest::newRow("half the win pool") << 0.20 << 0.5 << 160LL;
        QTest::newRow("rounded down") << 0.20 << 0.3 << 260LL; // 266.7
        QTest::newRow("quinella takeout") << 0.225 << 0.01 << 7750LL;
        QTest::newRow("a heavy favourite pays 100") << 0.20 << 0.9 << 100LL; // 88.9
        QTest::newRow("nothing on it") << 0.20 << 0.0 << 100LL;
    }
    void poolPayouts()
    {
        QFETCH(double, takeout);
        QFETCH(double, share);
        QTEST(qlonglong(poolPayout(takeout, share)), "yen");
    }
    void placePayouts()
    {
        // 80 % left of the place pool, 50 % of it on the three placed horses: each share of the
        // profit is 10 %, which on a horse carrying 10 % of the pool pays 200 yen.
        QCOMPARE(placePayout(0.20, 0.10, 0.50, 3), 200LL);
        QCOMPARE(placePayout(0.20, 0.30, 0.50, 3), 130LL); // 133.3
        // More on the placed horses than the pool holds: the minimum.
        QCOMPARE(placePayout(0.20, 0.40, 0.90, 3), 100LL);
    }

    // A season of the multi-season demo: its days, races and fields as the calendar has them,
    // every race readable, and the jockey and trainer of every runner in the reference files.
    void oneSeason()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString error;
        SeasonsSummary summary;
        QVERIFY2(writeSeasons(dir.path(), {1, 7, false}, &summary, &error), qPrintable(error));
        QCOMPARE(summary.days, 288);
        QCOMPARE(summary.races, 288 * 12);
        QVERIFY(summary.minField >= 5 && summary.maxField <= 18);
        const double meanField = double(summary.runs) / summary.races;
        QVERIFY2(meanField >= 12 && meanField <= 16, qPrintable(QString::number(meanField)));
        QVERIFY(summary.jumps > 0 && summary.turf > summary.jumps && summary.dirt > summary.jumps);

        // Its betting market behaves like a real one, within what one season can show: the
        // favourite wins a third of the races at a return under the takeout's 80 %, the long
        // shots pay within the records, and dead heats are paid as second entries.
        const std::optional<Market> market = measureMarket(dir.path());
        QVERIFY(market);
        QCOMPARE(market->races, 288 * 12);
        const double favouriteWins = double(market->byRank[1].hits) / market->races;
        QVERIFY2(favouriteWins > 0.29 && favouriteWins < 0.36, qPrintable(marketText(*market)));
        QVERIFY2(market->byRank[1].rate() > 0.70 && market->byRank[1].rate() < 0.84, qPrintable(marketText(*market)));
        QVERIFY2(market->everyWin.rate() > 0.65 && market->everyWin.rate() < 0.82, qPrintable(marketText(*market)));
        QVERIFY2(market->everyQuinella.rate() > 0.60 && market->everyQuinella.rate() < 0.85, qPrintable(marketText(*market)));
        QVERIFY2(market->longShots.rate() < 0.75, qPrintable(marketText(*market)));
        QVERIFY2(market->maxWin <= 60'000 && market->maxQuinella <= 700'000, qPrintable(marketText(*market)));
        QVERIFY2(market->deadHeatsFirst + market->deadHeatsSecond >= 1, qPrintable(marketText(*market)));
        QVERIFY2(market->closeFinishes >= 0.45 * market->timed, qPrintable(marketText(*market)));

        QVERIFY(root::set(dir.path()));
        FileTable files;
        Report report;
        std::set<QString> classes;
        int unknownPeople = 0;
        backtest::Options options;
        options.onRace = [&](const backtest::RaceOutcome& o) {
            classes.insert(backtest::groupOf(backtest::Key::Class, o.traits).label);
        };
        QCOMPARE(backtest::run(files, options, report), openday::ReferenceResult::Opened);
        QCOMPARE(report.total.days, 288);
        QCOMPARE(report.total.races, 288 * 12);
        QVERIFY(report.skipped.empty());
        QCOMPARE(classes, (std::set<QString>{u8("新馬"), u8("未出走"), u8("未勝利"), u8("500万以下"), u8("900万以下"),
                                            u8("1500万以下"), u8("オープン"), u8("障害")}));

        // The reference files know every rider and stable on the cards.
        QVERIFY(openday::openReferenceFiles(files) == openday::ReferenceResult::Opened);
        for (const QString& path : openday::filedCardFiles()) {
            RecordFile cardFile;
            QVERIFY(cardFile.open(path));
            for (int r = 1; r <= card::MaxRaces; ++r)
                for (int n = 1; n <= card::runnersOf(cardFile, r); ++n) {
                    const qint64 eb = card::entryBase(r, n);
                    const QByteArray jockey = cardFile.bytes(eb + card::JockeyCode.pos, 4).toByteArray();
                    const QByteArray trainer = cardFile.bytes(eb + card::TrainerCode.pos, 4).toByteArray();
                    unknownPeople += people::find(files.at(JockeyFileNo), people::Jockey, jockey) ? 0 : 1;
                    unknownPeople += people::find(files.at(TrainerFileNo), people::Trainer, trainer) ? 0 : 1;
                }
        }
        files.closeAll();
        QCOMPARE(unknownPeople, 0);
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
        QTEST(era::dateKey(text).value_or(0), "key");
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

    // The Wilson interval at values worked out by hand (z = 1.96).
    void wilson_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("0 of 10") << 0 << 10 << 0.0 << 0.2775;
        QTest::newRow("10 of 10") << 10 << 10 << 0.7225 << 1.0;
        QTest::newRow("0 of 1") << 0 << 1 << 0.0 << 0.7935;
        QTest::newRow("1 of 2") << 1 << 2 << 0.0945 << 0.9055;
        QTest::newRow("2 of 4") << 2 << 4 << 0.1500 << 0.8500;
        QTest::newRow("50 of 100") << 50 << 100 << 0.4038 << 0.5962;
    }
    void wilson()
    {
        QFETCH(int, hits);
        QFETCH(int, n);
        QFETCH(double, low);
        QFETCH(double, high);
        const auto i = backtest::wilson(hits, n);
        QVERIFY(i);
        QVERIFY2(qAbs(i->low - low) < 5e-4, qPrintable(QString::number(i->low)));
        QVERIFY2(qAbs(i->high - high) < 5e-4, qPrintable(QString::number(i->high)));
        QVERIFY(!backtest::wilson(0, 0));
    }

    // The bootstrap over races: its interval holds the rate of the races themselves, narrows as
    // there are more of them, is the same every run, and a rate against itself differs by nothing.
    void bootstrap()
    {
        // A race pays 1000 on a 200 stake one time in five, nothing otherwise: 100 % in all.
        const auto races = [](int n, bool sameFavourite) {
            std::vector<backtest::RaceMoney> out(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                backtest::RaceMoney& m = out[std::size_t(i)];
                m.stake(backtest::RecommendedWin) = 200;
                m.payback(backtest::RecommendedWin) = i % 5 == 0 ? 1000 : 0;
                m.stake(backtest::FavouriteWin) = 100;
                m.payback(backtest::FavouriteWin) = sameFavourite ? m.payback(backtest::RecommendedWin) / 2 : (i % 2 ? 150 : 0);
            }
            return out;
        };
        double lastWidth = 2;
        for (const int n : {50, 500, 5000}) {
            const backtest::ReturnIntervals r = backtest::bootstrap(races(n, false));
            QVERIFY(r.rate[backtest::RecommendedWin]);
            const backtest::Interval win = *r.rate[backtest::RecommendedWin];
            QVERIFY2(win.low <= 1.0 && 1.0 <= win.high, qPrintable(QString::number(n)));
            QVERIFY2(win.high - win.low < lastWidth, qPrintable(QString::number(n)));
            lastWidth = win.high - win.low;
            // Nothing staked on the quinella: no interval.
            QVERIFY(!r.rate[backtest::RecommendedQuinella] && !r.quinellaOverFavourite);
            // 100 % less 75 %: the difference's interval holds 25 points.
            QVERIFY(r.winOverFavourite && r.winOverFavourite->low <= 0.25 && 0.25 <= r.winOverFavourite->high);
        }
        // The width shrinks as one over the root of the races: a hundred times as many, a tenth.
        QVERIFY2(lastWidth < 0.2, qPrintable(QString::number(lastWidth)));
        QCOMPARE(backtest::bootstrap(races(500, false)).rate[backtest::RecommendedWin],
                 backtest::bootstrap(races(500, false)).rate[backtest::RecommendedWin]);
        // The favourite returns just what the recommended ticket does, race by race.
        const backtest::ReturnIntervals self = backtest::bootstrap(races(500, true));
        QVERIFY(self.winOverFavourite);
        QCOMPARE(self.winOverFavourite->low, 0.0);
        QCOMPARE(self.winOverFavourite->high, 0.0);
        QVERIFY(!backtest::bootstrap({}).rate[backtest::RecommendedWin]);
    }

    // The intervals of a fixed set of races are the same in every build and however the sums are
    // added up: the figures were taken from the plain one-race-at-a-time sum. The large stakes
    // carry the 32-bit sums into 64 bits every few races.
    void bootstrapFixedSeed_data()
    {
        QTest::addColumn<int>("races");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QList<double>>("expected"); // win low, high, win less favourite low, high
        QTest::newRow("3 races") << 3 << 1 << QList<double>{0, 0.90000000000000002, -0.29999999999999993, 0};
        QTest::newRow("130 races") << 130 << 1 << QList<double>{0.053613461538461533, 0.18977115384615384, -0.55035576923076923, -0.26583269230769235};
        QTest::newRow("5000 races") << 5000 << 1 << QList<double>{0.63101845000000001, 0.78603864999999984, 0.083569749999999984, 0.24449714999999997};
        QTest::newRow("130 races, stakes near the 32-bit limit") << 130 << 1000000 << QList<double>{0.053613461538461533, 0.18977115384615384, -0.55035576923076923, -0.26583269230769235};
    }
    void bootstrapFixedSeed()
    {
        QFETCH(int, races);
        QFETCH(int, scale);
        QFETCH(QList<double>, expected);
        std::vector<backtest::RaceMoney> money(static_cast<std::size_t>(races));
        for (int i = 0; i < races; ++i) {
            backtest::RaceMoney& m = money[std::size_t(i)];
            m.stake(backtest::RecommendedWin) = 100 * scale;
            m.payback(backtest::RecommendedWin) = (i * 7919 % 13 == 0 ? 90 + i % 1700 : 0) * scale;
            m.stake(backtest::FavouriteWin) = 100 * scale;
            m.payback(backtest::FavouriteWin) = (i % 3 == 0 ? 120 + i % 90 : 0) * scale;
            m.stake(backtest::Ticket(backtest::MarkWin + backtest::Honmei)) = 100 + i % 2 * 100;
            m.payback(backtest::Ticket(backtest::MarkWin + backtest::Honmei)) = i % 4 == 0 ? 350 : 0;
        }
        const backtest::ReturnIntervals r = backtest::bootstrap(money);
        QVERIFY(r.rate[backtest::RecommendedWin] && r.winOverFavourite && r.rate[backtest::Ticket(backtest::MarkWin + backtest::Honmei)]);
        const QList<double> got{r.rate[backtest::RecommendedWin]->low, r.rate[backtest::RecommendedWin]->high,
                                r.winOverFavourite->low, r.winOverFavourite->high};
        QCOMPARE(got, expected);
    }

    // The level against a distribution known exactly: 100 races, every other one paying twice its
    // stake. A resample's rate is 2 X / 100 with X binomial (100, 1/2), whose 2.5th and 97.5th
    // percentiles are 40 and 60 (P(X <= 39) = 1.8 %, P(X <= 40) = 2.8 %, P(X <= 59) = 97.2 %,
    // P(X <= 60) = 98.2 %): the 95 % interval is 0.80 to 1.20; a 90 % one would be 0.84 to 1.16.
    void bootstrapLevel()
    {
        using namespace backtest;
        std::vector<RaceMoney> races(100);
        std::vector<Staked> ledger;
        for (int i = 0; i < 100; ++i) {
            RaceMoney& m = races[std::size_t(i)];
            m.stake(RecommendedWin) = 100;
            m.payback(RecommendedWin) = i % 2 ? 200 : 0;
            // The favourite wins the other races: its rate is 1.5 (100 - X) / 100.
            m.stake(FavouriteWin) = 100;
            m.payback(FavouriteWin) = i % 2 ? 0 : 150;
            // The same quinella for both, race by race: its difference is nothing, whatever the win
            // tickets do.
            m.stake(RecommendedQuinella) = m.stake(FavouriteQuinella) = 100;
            m.payback(RecommendedQuinella) = m.payback(FavouriteQuinella) = i % 4 ? 0 : 400;
            ledger.push_back({100, m.payback(RecommendedWin)});
        }
        const ReturnIntervals r = backtest::bootstrap(races, 20000);
        QCOMPARE(r.rate[RecommendedWin], std::optional(Interval{0.8, 1.2}));
        QCOMPARE(backtest::returnInterval(ledger, 20000), std::optional(Interval{0.8, 1.2}));
        // The difference is (2 X - 1.5 (100 - X)) / 100: -0.10 at X = 40, 0.60 at X = 60.
        QVERIFY(r.winOverFavourite);
        QVERIFY2(qAbs(r.winOverFavourite->low + 0.1) < 1e-9 && qAbs(r.winOverFavourite->high - 0.6) < 1e-9,
                 qPrintable(u"%1 %2"_qs.arg(r.winOverFavourite->low).arg(r.winOverFavourite->high)));
        QCOMPARE(r.quinellaOverFavourite, std::optional(Interval{0, 0}));
    }

    // --split counts the days before the date and from it on apart; the parts add up to the whole.
    void split()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(MixedDays().file(root));
        QProcess p;
        runCli(p, {u"backtest"_qs, u"--root"_qs, root.path(), u"--split"_qs, u"961201"_qs, u"--json"_qs});
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(o[u"split"].toString(), u"961201"_qs);
        const QJsonArray parts = o[u"parts"].toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0][u"key"].toString(), u8("961201前"));
        QCOMPARE(parts[1][u"key"].toString(), u8("961201以降"));
        // 東京 on 5 October before, 中山 on 5 December after: two races each.
        QCOMPARE(parts[0][u"days"].toInt(), 1);
        QCOMPARE(parts[0][u"races"].toInt(), 2);
        const auto sum = [&](const QStringList& path) {
            int total = 0;
            for (const QJsonValue& part : parts) {
                QJsonValue v = part;
                for (const QString& key : path)
                    v = v[key];
                total += v.toInt();
            }
            return total;
        };
        const auto whole = [&](const QStringList& path) {
            QJsonValue v = o;
            for (const QString& key : path)
                v = v[key];
            return v.toInt();
        };
        const QList<QStringList> counts = {
            {u"days"_qs}, {u"races"_qs}, {u"marks"_qs, u8("◎"), u"wins"_qs}, {u"marks"_qs, u8("◎"), u"top3"_qs},
            {u"marks"_qs, u"none"_qs, u"runners"_qs}, {u"win"_qs, u"return"_qs}, {u"quinella"_qs, u"hits"_qs},
            {u"baseline"_qs, u"win"_qs, u"stake"_qs}, {u"baseline"_qs, u"quinella"_qs, u"return"_qs}};
        for (const QStringList& path : counts)
            QVERIFY2(sum(path) == whole(path) && whole(path) > 0, qPrintable(path.join(u'.')));

        // The text puts the parts and the whole side by side, each part against the favourites.
        QProcess text;
        runCli(text, {u"backtest"_qs, u"--root"_qs, root.path(), u"--split"_qs, u"961201"_qs});
        QCOMPARE(text.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(text.readAllStandardOutput()).split(u'\n');
        QCOMPARE(rowStarting(lines, {u8("961201前"), u"2"_qs}).size(), 15);
        QCOMPARE(rowStarting(lines, {u8("961201以降"), u"2"_qs}).size(), 15);
        QCOMPARE(rowStarting(lines, {u8("合計"), u"4"_qs}).size(), 15);
        QVERIFY(!rowStarting(lines, {u8("961201以降"), u8("推奨単勝")}).isEmpty());

        // A split needs the days' dates: a day without one is left out, as for a date range.
        FixtureRoot undated;
        QVERIFY(undated.isValid());
        QVERIFY(undated.fileDay(tokyo(), {plainResult("  ", "  ")}));
        backtest::Options options;
        options.filter.split = 19961201;
        FileTable files;
        Report report;
        QCOMPARE(backtest::run(files, options, report), openday::ReferenceResult::Opened);
        QCOMPARE(skippedTexts(report), QStringList{u8("96東京31.dat 0 日付が読めない")});
        QCOMPARE(report.parts.size(), std::size_t(2));
        QCOMPARE(report.parts[0].figures.races + report.parts[1].figures.races, 0);

        // A day on the split date is counted from it on: 中山 of 5 December after, 東京 before.
        root::set(root.path());
        options.filter.split = 19961205;
        Report onTheDate;
        QCOMPARE(backtest::run(files, options, onTheDate), openday::ReferenceResult::Opened);
        QCOMPARE(onTheDate.parts.size(), std::size_t(2));
        QCOMPARE(onTheDate.parts[0].figures.days, 1);
        QCOMPARE(onTheDate.parts[1].figures.days, 1);
        QCOMPARE(onTheDate.parts[0].figures.races + onTheDate.parts[1].figures.races, onTheDate.total.races);
    }

    // --standard: the prediction reads another standard-time table; the root's stays as it is.
    void otherStandardTimes()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(root.fileDay(sampleDay(), sampleResults()));
        const QString rootTable = root.filePath(u8(StandardTimeName));
        QFile f(rootTable);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray shipped = f.readAll();
        f.close();
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString same = elsewhere.filePath(u"same.yes"_qs), other = elsewhere.filePath(u"other.yes"_qs);
        QVERIFY(model::writeBytes(same, shipped));
        // Every other cell two seconds slower: runs over those distances score higher.
        StandardTable changed = sampleStandardTimes();
        for (auto& row : changed)
            for (std::size_t c = 0; c < row.size(); c += 2)
                row[c] += 20;
        QVERIFY(model::writeBytes(other, model::standardTimeFile(changed)));

        const auto marksOf = [&](const QStringList& extra) {
            QProcess p;
            runCli(p, QStringList{u"backtest"_qs, u"--root"_qs, root.path(), u"--json"_qs} + extra);
            return std::pair{p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(u"marks")};
        };
        const auto shippedRun = marksOf({});
        QCOMPARE(shippedRun.first, 0);
        QCOMPARE(marksOf({u"--standard"_qs, same}), shippedRun);
        const auto otherRun = marksOf({u"--standard"_qs, other});
        QCOMPARE(otherRun.first, 0);
        QVERIFY(otherRun.second != shippedRun.second);
        // Without the root's table the run needs the other one, and reads nothing of the root's.
        QVERIFY(QFile::remove(rootTable));
        QCOMPARE(marksOf({}).first, 1);
        QCOMPARE(marksOf({u"--standard"_qs, same}), shippedRun);
        QVERIFY(model::writeBytes(rootTable, shipped));

        QProcess missing;
        runCli(missing, {u"backtest"_qs, u"--root"_qs, root.path(), u"--standard"_qs, elsewhere.filePath(u"none.yes"_qs)});
        QCOMPARE(missing.exitCode(), 2);
        QVERIFY(QString::fromUtf8(missing.readAllStandardError()).contains(u"none.yes"_qs));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), shipped);
    }
};

QTEST_GUILESS_MAIN(TstBacktest)
#include "tst_backtest.moc"
