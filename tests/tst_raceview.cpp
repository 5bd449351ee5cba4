#include "analysis/raceview.h"
#include "datastore/standardtime.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "support/fixtureroot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;

namespace {

StandardTable standardTimes()
{
    StandardTable t{};
    t[4][*standard::cellFor(Surface::Turf, 1600) - 1] = 9400; // 東京 turf 1600 m 1:34.0
    return t;
}

Runner runner(const char* name, const char* time)
{
    Runner r;
    r.name = QString::fromUtf8(name);
    PastRun run;
    run.time = QString::fromUtf8(time);
    r.runs = {run};
    return r;
}

// 96東京31: race 1 of three runners (a dead heat), race 2 of twelve with results, race 3 a
// steeplechase of nine without a results record.
RaceDay day()
{
    RaceDay d;
    Race r1;
    r1.runners = {runner("イチ", "1340"), runner("ニ", "1341"), runner("サン", "1342")};

    Race r2;
    r2.name = u8("府中ステークス");
    for (int n = 1; n <= 12; ++n)
        r2.runners.push_back(runner("ウマ", n % 2 ? "1335" : "1345"));
    Runner& first = r2.runners[0];
    first.name = u8("サクラバクシン");
    first.sire = u8("サクラユタカオ");
    first.owner = u8("さくら商事");
    first.sex = QStringLiteral("2");
    first.weightTenths = QStringLiteral("555");
    first.coat = QStringLiteral("07");
    first.birthYear = QStringLiteral("93");
    first.jockeyCode = QStringLiteral("0001");
    first.trainerCode = QStringLiteral("0101");
    Runner& second = r2.runners[1];
    second.sex = QStringLiteral("5");
    second.coat = QStringLiteral("12");
    second.jockeyCode = QStringLiteral("0003"); // invited: the whole name at 12
    second.trainerCode = QStringLiteral("0103"); // a kind outside 1 to 3
    Runner& third = r2.runners[2];
    third.jockeyCode = QStringLiteral("9999");
    third.trainerCode = QStringLiteral("9999");

    Race r3;
    r3.category = QStringLiteral("18");
    r3.class90 = QStringLiteral("999"); // a class field holding a class the category does not use
    r3.weightRule = QStringLiteral("1");
    r3.track = QStringLiteral("51");
    r3.distance = QStringLiteral("3000");
    for (int n = 1; n <= 9; ++n)
        r3.runners.push_back(runner("ショウガイ", "3200"));

    d.races = {r1, r2, r3};
    return d;
}

std::vector<RaceResult> results()
{
    RaceResult r1;
    r1.win = {1, 0, 200};
    r1.win2 = {2, 0, 210};
    r1.place = {Pay{1, 0, 110}, Pay{2, 0, 120}, Pay{3, 0, 130}};
    r1.bracket = {1, 2, 300};
    r1.bracket2 = {1, 3, 310};
    r1.quinella = {1, 2, 400};
    r1.quinella2 = {1, 3, 410};
    RaceResult r2;
    r2.win = {7, 0, 340};
    r2.place = {Pay{7, 0, 150}, Pay{3, 0, 220}, Pay{12, 0, 480}};
    r2.bracket = {5, 6, 1230};
    r2.quinella = {3, 7, 5680};
    return {r1, r2};
}

// The day filed in a fresh root with small reference files, and opened as the selection window does.
struct OpenDay {
    FixtureRoot root;
    bool opened = false;
    explicit OpenDay(const RaceDay& d = day())
    {
        const std::vector<Person> jockeys = {person("0001", "田中", "一郎", "1"), person("0002", "鈴木", "次郎", "2"),
                                             person("0003", "ジョンスミスワン", "", "3")};
        const std::vector<Person> trainers = {person("0101", "山本", "三郎", "2"), person("0103", "外国", "人", "4")};
        opened = root.isValid() && root.writeReferenceFiles(jockeys, trainers, standardTimes())
              && root.fileDay(d, results()) && root.openDay(d);
    }
};

QString lineText(const std::vector<PayoutLine>& lines)
{
    QStringList out;
    for (const PayoutLine& l : lines)
        out << l.numbers + u' ' + QString::number(l.yen);
    return out.join(u", ");
}

} // namespace

class TstRaceView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frames_data()
    {
        QTest::addColumn<int>("runners");
        QTest::addColumn<QList<int>>("frames");
        QTest::newRow("1") << 1 << QList<int>{1};
        QTest::newRow("4") << 4 << QList<int>{1, 2, 3, 4};
        QTest::newRow("5") << 5 << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("8") << 8 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("9") << 9 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 8};
        QTest::newRow("10") << 10 << QList<int>{1, 2, 3, 4, 5, 6, 7, 7, 8, 8};
        QTest::newRow("12") << 12 << QList<int>{1, 2, 3, 4, 5, 5, 6, 6, 7, 7, 8, 8};
        QTest::newRow("15") << 15 << QList<int>{1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};
        QTest::newRow("16") << 16 << QList<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8};
        QTest::newRow("17") << 17 << QList<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8};
        QTest::newRow("18") << 18 << QList<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8, 8};
    }
    void frames()
    {
        QFETCH(int, runners);
        QList<int> got;
        for (int n = 1; n <= runners; ++n)
            got << frameOf(runners, n);
        QTEST(got, "frames");
    }

    void heading_data()
    {
        QTest::addColumn<int>("race");
        QTest::addColumn<QStringList>("texts"); // kaiNithi, hondai, caption, trackKyori, jouken, shubethu, juu, tousuu
        QTest::newRow("race 2") << 2
            << QStringList{u8("3回1日2R"), u8("府中ステークス     "), u8("3回東京1日2R府中ステークス     "),
                           u8("芝  左1600m"), u8("500万以下"), u8("4歳以上"), u8("定量"), u8("12頭")};
        QTest::newRow("steeplechase") << 3
            << QStringList{u8("3回1日3R"), u8("テスト特別       "), u8("3回東京1日3Rテスト特別       "), u8("3000m"),
                           QString(), u8("　障害 "), u8("ﾊﾝﾃﾞ"), u8("09頭")};
    }
    void heading()
    {
        QFETCH(int, race);
        QFETCH(QStringList, texts);
        OpenDay d;
        QVERIFY(d.opened);
        const RaceView v = loadRace(d.root.files(), race);
        QCOMPARE(v.race, race);
        QCOMPARE(v.basho, u8("東京"));
        QCOMPARE((QStringList{v.kaiNithi, v.hondai, v.caption, v.trackKyori, v.jouken, v.shubethu, v.juu, v.tousuu}),
                 texts);
    }

    void runners()
    {
        OpenDay d;
        QVERIFY(d.opened);
        const RaceView v = loadRace(d.root.files(), 2);
        QCOMPARE(v.runners, 12);
        QCOMPARE(int(v.runner.size()), 12);

        const RunnerView& a = v.at(1);
        QCOMPARE(a.uma, 1);
        QCOMPARE(a.waku, 1);
        QCOMPARE(a.bamei, u8("サクラバクシン  ")); // nine characters as read
        QCOMPARE(a.fuba, u8("サクラユタカオ  "));
        QCOMPARE(a.banusi, u8("さくら商事    "));
        QCOMPARE(a.sei, u8("牝"));
        QCOMPARE(a.seki, u8("55.5"));
        QCOMPARE(a.keiro, u8("芦毛"));
        QCOMPARE(a.nenrei, 4);
        QCOMPARE(a.kishu, u8("田中 一郎"));
        QCOMPARE(a.choukyoushi, u8("山本 三郎"));
        QCOMPARE(a.shozoku, u8("西"));
        QCOMPARE(a.jockeyCode, QByteArray("0001"));

        const RunnerView& b = v.at(2);
        QCOMPARE(b.sei, u8("  "));
        QCOMPARE(b.keiro, QString());
        QCOMPARE(b.kishu, u8("ジョンスミ"));
        QCOMPARE(b.choukyoushi, u8("      "));
        QCOMPARE(b.shozoku, u8("－"));

        const RunnerView& c = v.at(3);
        QCOMPARE(c.kishu, u8("－－－－－"));
        QCOMPARE(c.choukyoushi, u8("－－－－－"));
        QCOMPARE(c.shozoku, u8("－"));

        QCOMPARE(v.at(12).waku, 8);
        // The horse records of race 2 start after the three of race 1: odd runners ran 1:33.5.
        QCOMPARE(v.prediction.runners, 12);
        QCOMPARE(v.prediction.runner[1].run[1].score, 102);
        QCOMPARE(v.prediction.runner[2].run[1].score, 96);
        QCOMPARE(v.prediction.recommended[1], 1);
        QCOMPARE(v.prediction.mark[1], u8("◎"));
    }

    // Age from the two-digit years of the card and the horse record.
    void age_data()
    {
        QTest::addColumn<QString>("raceYear");
        QTest::addColumn<QString>("birthYear");
        QTest::addColumn<int>("age");
        QTest::newRow("96 - 93 + 1") << u"96"_qs << u"93"_qs << 4;
        QTest::newRow("over the century") << u"00"_qs << u"97"_qs << 4;
        QTest::newRow("2001 counts from 0") << u"01"_qs << u"98"_qs << 3;
        QTest::newRow("2001, born 2000") << u"01"_qs << u"00"_qs << 1;
        QTest::newRow("2020") << u"20"_qs << u"17"_qs << 3;
        QTest::newRow("1969, born 1966") << u"69"_qs << u"66"_qs << 4;
        QTest::newRow("2068, born 2066") << u"68"_qs << u"66"_qs << 2;
        QTest::newRow("birth year blank") << u"96"_qs << u"  "_qs << 0;
    }
    void age()
    {
        QFETCH(QString, raceYear);
        QFETCH(QString, birthYear);
        RaceDay d = day();
        d.year = raceYear;
        d.races[1].runners[0].birthYear = birthYear;
        OpenDay open(d);
        QVERIFY(open.opened);
        QTEST(loadRace(open.root.files(), 2).at(1).nenrei, "age");
    }

    // The heading's category and class texts by the day's date (its results: 1 June of the year).
    void textsByEra_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("classCode");
        QTest::addColumn<QString>("shubethu");
        QTest::addColumn<QString>("jouken");
        QTest::newRow("1996") << u"96"_qs << u"11"_qs << u"005"_qs << u8("3歳指定") << u8("500万以下");
        QTest::newRow("2000") << u"00"_qs << u"14"_qs << u"015"_qs << u8("5歳以上") << u8("1600万以下");
        QTest::newRow("2001") << u"01"_qs << u"11"_qs << u"009"_qs << u8("2歳") << u8("900万以下");
        QTest::newRow("2018") << u"18"_qs << u"12"_qs << u"009"_qs << u8("3歳") << u8("1000万以下");
        QTest::newRow("2019") << u"19"_qs << u"13"_qs << u"005"_qs << u8("3歳以上") << u8("1勝クラス");
        QTest::newRow("2020") << u"20"_qs << u"14"_qs << u"015"_qs << u8("4歳以上") << u8("3勝クラス");
    }
    void textsByEra()
    {
        QFETCH(QString, year);
        QFETCH(QString, category);
        QFETCH(QString, classCode);
        RaceDay d = day();
        d.year = year;
        d.races[1].category = category;
        d.races[1].classCode = classCode;
        OpenDay open(d);
        QVERIFY(open.opened);
        const RaceView v = loadRace(open.root.files(), 2);
        QTEST(v.shubethu, "shubethu");
        QTEST(v.jouken, "jouken");
    }

    void payouts_data()
    {
        QTest::addColumn<int>("race");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("groups"); // win, place, bracket, quinella
        QTest::newRow("one winner, numbers without zeros") << 2 << true
            << QStringList{u"7 340"_qs, u"7 150, 3 220, 12 480"_qs, u"5-6 1230"_qs, u"3-7 5680"_qs};
        QTest::newRow("dead heat and second entries") << 1 << true
            << QStringList{u"1 200, 2 210"_qs, u"1 110, 2 120, 3 130"_qs, u"1-2 300, 1-3 310"_qs, u"1-2 400, 1-3 410"_qs};
        QTest::newRow("race without a results record") << 3 << false << QStringList{};
    }
    void payouts()
    {
        QFETCH(int, race);
        QFETCH(bool, present);
        OpenDay d;
        QVERIFY(d.opened);
        const RaceView v = loadRace(d.root.files(), race);
        QCOMPARE(v.payouts.has_value(), present);
        if (!present)
            return;
        QTEST((QStringList{lineText(v.payouts->tan), lineText(v.payouts->fuku), lineText(v.payouts->waku),
                           lineText(v.payouts->uma)}),
              "groups");
        // The board shows the payout field as stored, seven characters.
        QCOMPARE(v.payouts->tan[0].pay.size(), 7);
        QCOMPARE(v.payouts->tan[0].pay.trimmed(), QString::number(v.payouts->tan[0].yen));
    }

    void withoutResultsFile()
    {
        OpenDay d;
        QVERIFY(d.opened);
        d.root.files().close(ResultsFileNo);
        QVERIFY(!loadRace(d.root.files(), 2).payouts);
    }

    void selectable()
    {
        OpenDay d;
        QVERIFY(d.opened);
        for (int r = 1; r <= 8; ++r)
            QVERIFY(raceSelectable(d.root.files(), r)); // races 1 to 8 are taken as present
        for (int r : {0, 9, 12, 13})
            QVERIFY(!raceSelectable(d.root.files(), r));
    }

    // The command-line tool prints what loadRace holds as one JSON object.
    void cliJson()
    {
        OpenDay d;
        QVERIFY(d.opened);
        const RaceView v = loadRace(d.root.files(), 2);
        d.root.files().closeAll();

        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli",
                {u"race"_qs, u"--root"_qs, d.root.path(), u8("96東京31.dat"), u"2"_qs, u"--json"_qs});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);

        QStringList keys{u"race"_qs, u"basho"_qs, u"kaiNithi"_qs, u"hondai"_qs, u"caption"_qs, u"trackKyori"_qs,
                         u"jouken"_qs, u"shubethu"_qs, u"juu"_qs, u"tousuu"_qs, u"runners"_qs, u"av1"_qs,
                         u"av2"_qs, u"av3"_qs, u"av4"_qs, u"recommended"_qs, u"payouts"_qs};
        keys.sort();
        QCOMPARE(o.keys(), keys);
        QCOMPARE(o[u"caption"].toString(), u8("3回東京1日2R府中ステークス")); // without the name's padding
        QVERIFY(v.caption.startsWith(o[u"caption"].toString()));
        QCOMPARE(o[u"recommended"].toArray().size(), 8);
        QCOMPARE(o[u"av4"].toArray().size(), 6);
        QCOMPARE(o[u"recommended"].toArray()[0].toInt(), v.prediction.recommended[1]);

        const QJsonArray runners = o[u"runners"].toArray();
        QCOMPARE(runners.size(), 12);
        QStringList runnerKeys{u"uma"_qs, u"waku"_qs, u"sirusi"_qs, u"bamei"_qs, u"fuba"_qs, u"banusi"_qs,
                               u"sei"_qs, u"shozoku"_qs, u"nenrei"_qs, u"seki"_qs, u"keiro"_qs, u"kishu"_qs,
                               u"choukyoushi"_qs, u"scores"_qs, u"scoreTexts"_qs, u"scoreColors"_qs,
                               u"scoreBackgrounds"_qs, u"avg3"_qs, u"avg5"_qs, u"avgAll"_qs};
        runnerKeys.sort();
        const QJsonObject first = runners[0].toObject();
        QCOMPARE(first.keys(), runnerKeys);
        QCOMPARE(first[u"kishu"].toString(), u8("田中 一郎"));
        QCOMPARE(first[u"sirusi"].toString(), v.prediction.mark[1]);
        QCOMPARE(first[u"scores"].toArray()[0].toInt(), 102);
        QCOMPARE(first[u"scoreTexts"].toArray()[1].toString(), QString());
        QCOMPARE(first[u"scoreColors"].toArray()[0].toString(), u"#0000ff"_qs);
        QCOMPARE(first[u"scoreBackgrounds"].toArray()[0].toString(), u"#80ff80"_qs);

        const QJsonArray quinella = o[u"payouts"][u"uma"].toArray();
        QCOMPARE(quinella.size(), 1);
        QCOMPARE(quinella[0][u"numbers"].toString(), u"3-7"_qs);
        QCOMPARE(quinella[0][u"yen"].toInt(), 5680);
    }

    // What `race` prints, and where: a result on stdout alone, a mistake on stderr alone, naming it.
    void cliErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // a part of stdout; empty: stdout is empty
        QTest::addColumn<QString>("error");  // a part of stderr; empty: stderr is empty
        QTest::newRow("no results: payouts null") << QStringList{u8("96東京31.dat"), u"3"_qs, u"--json"_qs} << 0
                                                  << u"\"payouts\": null"_qs << QString();
        QTest::newRow("text table") << QStringList{u8("96東京31.dat"), u"2"_qs} << 0 << u8("馬番連勝  3-7  ¥5680") << QString();
        QTest::newRow("race not on the card") << QStringList{u8("96東京31.dat"), u"9"_qs} << 1 << QString()
                                              << u8("race: 96東京31.dat holds no race 9");
        QTest::newRow("day not filed") << QStringList{u8("96東京99.dat"), u"1"_qs} << 1 << QString()
                                       << u8("race: 96東京99.dat is no card file filed under ");
        QTest::newRow("race not a number") << QStringList{u8("96東京31.dat"), u"x"_qs} << 2 << QString()
                                           << u8("race: R must be a race number from 1 to 12 or all, not x");
        QTest::newRow("race 13") << QStringList{u8("96東京31.dat"), u"13"_qs} << 2 << QString()
                                 << u8("race: R must be a race number from 1 to 12 or all, not 13");
        QTest::newRow("no race") << QStringList{u8("96東京31.dat")} << 2 << QString()
                                 << u8("usage: turfscan-cli race [--root DIR] DAY R|all");
    }
    void cliErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(QString, error);
        OpenDay d;
        QVERIFY(d.opened);
        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", QStringList{u"race"_qs, u"--root"_qs, d.root.path()} + args);
        QVERIFY(p.waitForFinished(30000));
        QTEST(p.exitCode(), "exitCode");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(output.isEmpty() ? out.isEmpty() : out.contains(output), qPrintable(out));
        QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
    }

    void cliDays()
    {
        OpenDay d;
        QVERIFY(d.opened);
        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"days"_qs, u"--root"_qs, d.root.path()});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2); // the heading and the one day
        QCOMPARE(lines[1].simplified(), u8("96東京31.dat 東京 3回1日 3R あり 1996-06-01"));
    }
};

QTEST_GUILESS_MAIN(TstRaceView)
#include "tst_raceview.moc"
