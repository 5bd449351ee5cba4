// The statistics of every runner: a small tree counted by hand (every key's bands, every column of a
// table and of a pivot, the options and refusals of the command), a season of demo data counted a
// second way from the CSV export's rows, the same days filed from archives and from their CSV export,
// and the cache of the facts brought up to date when a day changes.
#include "analysis/backtest/backtest.h"
#include "analysis/stats/stats.h"
#include "csv/out/cells.h"
#include "csv/out/export.h"
#include "datastore/own/ownstore.h"
#include "model/demodata.h"
#include "model/seasons.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "support/fixtureroot.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
using namespace ts;
using namespace ts::fixture;

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run cli(const QStringList& args)
{
    QProcess p;
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One runner of the hand-counted tree, every fact a key reads written out.
struct Horse {
    int place, popularity;
    const char* sex;
    const char* carried; // tenths
    const char* jockey;
    const char* trainer;
    const char* sire;
    const char* damSire;
    const char* owner;
    const char* born;
    const char* body;         // "   ": none
    const char* lastDate;     // "yymmdd", nullptr: a debut
    const char* lastDistance;
    const char* lastPlace;
    const char* lastBody;
};

QString u(const char* s) { return QString::fromUtf8(s); }

Race raceOf(const char* track, const char* distance, const char* category, const char* classCode,
            const std::vector<Horse>& horses)
{
    Race r;
    r.track = u(track);
    r.distance = u(distance);
    r.category = u(category);
    r.classCode = u(classCode);
    for (const Horse& h : horses) {
        model::Runner x;
        x.sex = u(h.sex);
        x.weightTenths = u(h.carried);
        x.jockeyCode = u(h.jockey);
        x.trainerCode = u(h.trainer);
        x.sire = u(h.sire);
        x.damSire = u(h.damSire);
        x.owner = u(h.owner);
        x.birthYear = u(h.born);
        x.name = u8("テスト") + QString::number(r.runners.size() + 1) + u(track);
        if (h.lastDate) {
            PastRun run;
            const QString d = u(h.lastDate);
            run.year = d.left(2);
            run.month = d.mid(2, 2);
            run.day = d.mid(4, 2);
            run.distance = u(h.lastDistance);
            run.place = u(h.lastPlace);
            run.bodyWeight = u(h.lastBody);
            x.runs = {run};
        }
        r.runners.push_back(x);
    }
    return r;
}

RaceResult resultOf(const std::vector<Horse>& horses, const char* month, const char* day, const char* going, Pay win,
                    std::array<Pay, 3> place)
{
    RaceResult r;
    r.month = u(month);
    r.day = u(day);
    r.going = u(going);
    r.win = win;
    r.place = place;
    int n = 0;
    for (const Horse& h : horses) {
        ++n;
        model::ResultLine l;
        l.frame = QString::number(n);
        l.place = h.place ? digitsOf(h.place, 2) : u8("  ");
        l.popularity = h.popularity ? digitsOf(h.popularity, 2) : u8("  ");
        l.bodyWeight = u(h.body);
        if (!h.place)
            l.time = u8("    ");
        r.lines.push_back(l);
    }
    return r;
}

// 96東京31 (5 October 1996): R1 turf 1600 m 500万以下 良, five runners; R2 dirt 1200 m 未勝利 稍重,
// four runners, the fourth scratched (no place). 96中山41 (7 December): R1 turf 2000 m オープン 重,
// three runners. Jockeys, trainers, sires, dams' sires and owners repeat across the races; every
// band named in the tests below is counted from these rows.
const std::vector<Horse> TokyoR1 = {
    {1, 2, "1", "550", "0001", "0101", "父Ａ", "母父Ｘ", "馬主１", "93", "480", "960920", "1600", "01", "470"},
    {2, 1, "2", "540", "0002", "0102", "父Ｂ", "母父Ｘ", "馬主２", "94", "440", "960928", "1800", "03", "444"},
    {3, 3, "1", "570", "0001", "0101", "父Ａ", "母父Ｙ", "馬主１", "92", "500", nullptr, "", "", ""},
    {4, 5, "3", "585", "0003", "0103", "父Ｃ", "母父Ｙ", "馬主３", "90", "418", "960601", "1400", "12", "430"},
    {5, 4, "1", "500", "0002", "0102", "父Ｂ", "母父Ｘ", "馬主２", "93", "520", "960810", "1600", "05", "517"},
};
const std::vector<Horse> TokyoR2 = {
    {2, 1, "2", "540", "0003", "0103", "父Ｃ", "母父Ｘ", "馬主３", "94", "460", "960720", "1200", "02", "456"},
    {1, 3, "1", "550", "0001", "0102", "父Ａ", "母父Ｙ", "馬主１", "94", "480", "960921", "1000", "07", "486"},
    {3, 2, "1", "560", "0002", "0101", "父Ｂ", "母父Ｙ", "馬主３", "93", "   ", "960907", "1400", "02", "470"},
    {0, 0, "1", "550", "0001", "0101", "父Ａ", "母父Ｙ", "馬主１", "93", "   ", "960907", "1400", "02", "470"},
};
const std::vector<Horse> NakayamaR1 = {
    {3, 3, "2", "540", "0001", "0101", "父Ａ", "母父Ｘ", "馬主１", "92", "450", "961005", "1600", "01", "448"},
    {1, 1, "1", "570", "0003", "0103", "父Ｃ", "母父Ｙ", "馬主３", "90", "470", "961130", "2000", "04", "470"},
    {2, 2, "1", "550", "0002", "0102", "父Ｂ", "母父Ｘ", "馬主２", "89", "500", "960110", "2400", "09", "510"},
};

struct HandTree {
    FixtureRoot root;
    bool ok = false;
    RaceDay tokyo, nakayama;
    HandTree()
    {
        tokyo.course = u8("05");
        tokyo.kai = u8("3");
        tokyo.nithi = u8("1");
        tokyo.races = {raceOf("11", "1600", "13", "005", TokyoR1), raceOf("23", "1200", "12", "703", TokyoR2)};
        nakayama.course = u8("06");
        nakayama.kai = u8("4");
        nakayama.nithi = u8("1");
        nakayama.races = {raceOf("17", "2000", "13", "999", NakayamaR1)};
        const std::vector<RaceResult> tokyoResults = {
            resultOf(TokyoR1, "10", "05", "1", {1, 0, 350}, {Pay{1, 0, 150}, Pay{2, 0, 120}, Pay{3, 0, 200}}),
            resultOf(TokyoR2, "10", "05", "2", {2, 0, 820}, {Pay{2, 0, 260}, Pay{1, 0, 140}, Pay{3, 0, 300}})};
        const std::vector<RaceResult> nakayamaResults = {
            resultOf(NakayamaR1, "12", "07", "3", {2, 0, 190}, {Pay{2, 0, 110}, Pay{3, 0, 130}, Pay{1, 0, 160}})};
        const std::vector<Person> jockeys = {person("0001", "田中", "一郎", "1"), person("0002", "佐藤", "次郎", "2"),
                                             person("0003", "鈴木", "三郎", "1")};
        const std::vector<Person> trainers = {person("0101", "山田", "太郎", "1"), person("0102", "小林", "花子", "2"),
                                              person("0103", "中村", "守", "1")};
        ok = root.isValid() && root.writeReferenceFiles(jockeys, trainers, sampleStandardTimes())
             && root.fileDay(tokyo, tokyoResults) && root.fileDay(nakayama, nakayamaResults);
        own::Store store;
        store.setRoot(root.path());
        ok = ok && store.setMark(u8("96東京31.dat"), 1, 1, own::Mark::Honmei)
             && store.setMark(u8("96東京31.dat"), 2, 2, own::Mark::Taikou)
             && store.setMark(u8("96中山41.dat"), 1, 3, own::Mark::Hoshi);
    }
    Run stats(QStringList args) const
    {
        args.prepend(u8("stats"));
        args << u8("--root") << root.path();
        return cli(args);
    }
    QJsonObject json(QStringList args) const
    {
        args << u8("--json");
        const Run r = stats(args);
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }
};

// "label runners/wins" of each group, in the order given.
QString groupsText(const QJsonObject& o)
{
    QStringList l;
    for (const QJsonValue& g : o[u8("groups")].toArray()) {
        const QJsonValue key = g[u8("key")];
        const QString label = key.isArray() ? key.toVariant().toStringList().join(u'×') : key.toString();
        l << u"%1 %2/%3"_s.arg(label).arg(g[u8("runners")].toInt()).arg(g[u8("wins")].toInt());
    }
    return l.join(u8(", "));
}

double at(const QJsonValue& v, int i) { return v.toArray().at(i).toDouble(); }

} // namespace

class TestStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every key over the hand-counted tree: the groups with their runners and wins, in the key's
    // order (names: the busiest first, then by name). The scratched runner of 東京 R2 counts nowhere; the field
    // size still counts it (four runners).
    void keysAndBands_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("groups");
        const auto row = [](const char* key, const char* groups) { QTest::newRow(key) << u(key) << u(groups); };
        row("jockey", "佐藤　次郎 4/0, 田中　一郎 4/2, 鈴木　三郎 3/1");
        row("trainer", "小林　花子 4/1, 山田　太郎 4/1, 中村　守 3/1");
        row("sire", "父Ａ 4/2, 父Ｂ 4/0, 父Ｃ 3/1");
        row("dam-sire", "母父Ｘ 6/1, 母父Ｙ 5/2");
        row("owner", "馬主１ 4/2, 馬主３ 4/1, 馬主２ 3/0");
        row("frame", "1 3/1, 2 3/2, 3 3/0, 4 1/0, 5 1/0");
        row("number", "1 3/1, 2 3/2, 3 3/0, 4 1/0, 5 1/0");
        row("popularity", "1 3/1, 2 3/1, 3 3/1, 4 1/0, 5 1/0");
        row("age", "3歳 3/1, 4歳 3/1, 5歳 2/0, 7歳 2/1, 8歳 1/0");
        row("sex", "牡 7/3, 牝 3/0, 騙 1/0");
        row("carried", "-50.0kg 1/0, 52.5-54.0kg 3/0, 54.5-56.0kg 4/2, 56.5-58.0kg 2/1, 58.5kg- 1/0");
        row("body", "-419kg 1/0, 440-459kg 2/0, 460-479kg 2/1, 480-499kg 2/2, 500-519kg 2/0, 520kg- 1/0, 不明 1/0");
        row("body-change", "-10kg以下 2/0, -9〜-4kg 2/1, -3〜+3kg 3/1, +4〜+9kg 1/0, +10kg以上 1/1, 初出走 1/0, 不明 1/0");
        row("interval", "-14日 3/2, 15-28日 2/1, 29-56日 1/0, 57-112日 2/0, 113日- 2/0, 初出走 1/0");
        row("last-place", "1着 2/1, 2着 2/0, 3着 1/0, 4-5着 2/1, 6-9着 2/1, 10着- 1/0, 初出走 1/0");
        row("distance-change", "延長 3/1, 同距離 4/2, 短縮 3/0, 初出走 1/0");
        row("own", "◎ 1/1, ○ 1/1, ☆ 1/0, なし 8/1");
        row("course", "東京 8/2, 中山 3/1");
        row("surface", "芝 8/2, ダート 3/1");
        row("distance", "1000-1300m 3/1, 1301-1899m 5/1, 1900-2100m 3/1");
        row("exact-distance", "1200m 3/1, 1600m 5/1, 2000m 3/1");
        row("course-distance", "東京芝1600 5/1, 東京ダ1200 3/1, 中山芝2000 3/1");
        row("going", "良 5/1, 稍重 3/1, 重 3/1");
        row("class", "未勝利 3/1, 500万以下 5/1, オープン 3/1");
        row("runners", "-8頭 11/3");
        row("month", "10月 8/2, 12月 3/1");
        row("year", "1996 11/3");
    }
    void keysAndBands()
    {
        QFETCH(QString, key);
        QFETCH(QString, groups);
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json({u8("--by"), key, u8("--min-runners"), u8("1")});
        QCOMPARE(groupsText(o), groups);
        QCOMPARE(o[u8("baseline")][u8("runners")].toInt(), 11);
        QCOMPARE(o[u8("unplaced")].toInt(), 1);
    }

    // The program's marks: every counted runner under one of the marks.
    void marksCoverEveryRunner()
    {
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json({u8("--by"), u8("mark"), u8("--min-runners"), u8("1")});
        int runners = 0;
        const QStringList bands = stats::bandsOf(stats::Key::Mark);
        for (const QJsonValue& g : o[u8("groups")].toArray()) {
            QVERIFY(bands.contains(g[u8("key")].toString()));
            runners += g[u8("runners")].toInt();
        }
        QCOMPARE(runners, 11);
    }

    // Every column of the table by frame, counted by hand from the rows above: 単勝 and 複勝 paid at
    // 100 yen a runner; the Wilson intervals of 1, 2 and 3 of 3 as the formula gives them; a group in
    // one race resamples to itself.
    void tableColumns()
    {
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json({u8("--by"), u8("frame"), u8("--min-runners"), u8("1")});
        QCOMPARE(o[u8("by")].toArray(), QJsonArray{u8("frame")});
        const QJsonArray groups = o[u8("groups")].toArray();
        QCOMPARE(groups.size(), 5);
        struct Expected {
            const char* key;
            int runners, races, wins, top2, top3, winReturn, placeRunners, placeReturn;
        };
        const Expected expected[] = {{"1", 3, 3, 1, 2, 3, 350, 3, 450}, {"2", 3, 3, 2, 3, 3, 1010, 3, 490},
                                     {"3", 3, 3, 0, 1, 3, 0, 3, 630},   {"4", 1, 1, 0, 0, 0, 0, 1, 0},
                                     {"5", 1, 1, 0, 0, 0, 0, 1, 0}};
        for (int i = 0; i < 5; ++i) {
            const QJsonValue g = groups[i];
            const Expected& e = expected[i];
            QCOMPARE(g[u8("key")].toString(), u(e.key));
            QCOMPARE(g[u8("runners")].toInt(), e.runners);
            QCOMPARE(g[u8("races")].toInt(), e.races);
            QCOMPARE(g[u8("wins")].toInt(), e.wins);
            QCOMPARE(g[u8("top2")].toInt(), e.top2);
            QCOMPARE(g[u8("top3")].toInt(), e.top3);
            QCOMPARE(g[u8("winRate")].toDouble(), double(e.wins) / e.runners);
            QCOMPARE(g[u8("top2Rate")].toDouble(), double(e.top2) / e.runners);
            QCOMPARE(g[u8("top3Rate")].toDouble(), double(e.top3) / e.runners);
            QCOMPARE(g[u8("winReturn")].toInt(), e.winReturn);
            QCOMPARE(g[u8("winReturnRate")].toDouble(), e.winReturn / (100.0 * e.runners));
            QCOMPARE(g[u8("placeRunners")].toInt(), e.placeRunners);
            QCOMPARE(g[u8("placeReturn")].toInt(), e.placeReturn);
            QCOMPARE(g[u8("placeReturnRate")].toDouble(), e.placeReturn / (100.0 * e.placeRunners));
            // Resampled returns stay between the least and the most a resample can pay.
            for (const char* r : {"winReturn95", "placeReturn95"}) {
                QVERIFY(at(g[u(r)], 0) >= 0);
                QVERIFY(at(g[u(r)], 0) <= at(g[u(r)], 1));
            }
            QCOMPARE(g[u8("outside")].toBool(), false); // three runners prove nothing after the correction
        }
        // Wilson at 95 %: 1 of 3 is 6.15 % to 79.23 %, 2 of 3 20.77 % to 93.85 %, 3 of 3 43.85 % to 100 %,
        // 0 of 1 0 to 79.35 %.
        const auto near = [](const QJsonValue& v, double lo, double hi) {
            return qAbs(at(v, 0) - lo) < 5e-5 && qAbs(at(v, 1) - hi) < 5e-5;
        };
        QVERIFY(near(groups[0][u8("wins95")], 0.0615, 0.7923));
        QVERIFY(near(groups[0][u8("top2_95")], 0.2077, 0.9385));
        QVERIFY(near(groups[0][u8("top3_95")], 0.4385, 1.0));
        QVERIFY(near(groups[3][u8("top3_95")], 0.0, 0.7935));
        // One race resampled is that race: frame 4 paid nothing, frame 1's three races each paid
        // 150, 140 or 160 to place, so no resample pays below 1.40 or above 1.60.
        QCOMPARE(groups[3][u8("winReturn95")].toArray(), (QJsonArray{0.0, 0.0}));
        QVERIFY(at(groups[0][u8("placeReturn95")], 0) >= 1.4 && at(groups[0][u8("placeReturn95")], 1) <= 1.6);

        const QJsonObject b = o[u8("baseline")].toObject();
        QCOMPARE(b[u8("runners")].toInt(), 11);
        QCOMPARE(b[u8("races")].toInt(), 3);
        QCOMPARE(b[u8("wins")].toInt(), 3);
        QCOMPARE(b[u8("top2")].toInt(), 6);
        QCOMPARE(b[u8("top3")].toInt(), 9);
        QCOMPARE(b[u8("winReturn")].toInt(), 1360);
        QCOMPARE(b[u8("placeReturn")].toInt(), 1570);
        QCOMPARE(o[u8("minRunners")].toInt(), 1);
        QCOMPARE(o[u8("hiddenGroups")].toInt(), 0);
        QCOMPARE(o[u8("correction")].toString(), u8("holm"));
        QCOMPARE(o[u8("expectedOutsideByChance")].toDouble(), 0.25);
    }

    // Two keys: the rows and columns in their keys' order, a group per cell with runners, each
    // cell's counts those of its race.
    void pivotColumns()
    {
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json({u8("--by"), u8("surface,course"), u8("--min-runners"), u8("1")});
        QCOMPARE(o[u8("rows")].toArray(), (QJsonArray{u8("芝"), u8("ダート")}));
        QCOMPARE(o[u8("columns")].toArray(), (QJsonArray{u8("東京"), u8("中山")}));
        const QJsonArray groups = o[u8("groups")].toArray();
        QCOMPARE(groups.size(), 3);
        struct Expected {
            const char* row;
            const char* column;
            int runners, races, wins, top2, top3, winReturn, placeReturn;
        };
        const Expected expected[] = {{"芝", "東京", 5, 1, 1, 2, 3, 350, 470},
                                     {"芝", "中山", 3, 1, 1, 2, 3, 190, 400},
                                     {"ダート", "東京", 3, 1, 1, 2, 3, 820, 700}};
        for (int i = 0; i < 3; ++i) {
            const QJsonValue g = groups[i];
            const Expected& e = expected[i];
            QCOMPARE(g[u8("key")].toArray(), (QJsonArray{u(e.row), u(e.column)}));
            QCOMPARE(g[u8("runners")].toInt(), e.runners);
            QCOMPARE(g[u8("races")].toInt(), e.races);
            QCOMPARE(g[u8("wins")].toInt(), e.wins);
            QCOMPARE(g[u8("top2")].toInt(), e.top2);
            QCOMPARE(g[u8("top3")].toInt(), e.top3);
            QCOMPARE(g[u8("winReturn")].toInt(), e.winReturn);
            QCOMPARE(g[u8("placeReturn")].toInt(), e.placeReturn);
            QCOMPARE(g[u8("winReturnRate")].toDouble(), e.winReturn / (100.0 * e.runners));
            // One race: its return is every resample's.
            QCOMPARE(at(g[u8("winReturn95")], 0), e.winReturn / (100.0 * e.runners));
            QCOMPARE(at(g[u8("winReturn95")], 1), e.winReturn / (100.0 * e.runners));
        }
    }

    // --where (one value, two values of a key, two keys), --split, --min-runners and --sort.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<int>("baseline");
        const auto row = [](const char* name, QStringList args, const char* groups, int baseline) {
            QTest::newRow(name) << args << u(groups) << baseline;
        };
        row("where", {u8("--by"), u8("frame"), u8("--where"), u8("surface=芝")}, "1 2/1, 2 2/1, 3 2/0, 4 1/0, 5 1/0", 8);
        row("where either", {u8("--by"), u8("course"), u8("--where"), u8("frame=1"), u8("--where"), u8("frame=2")},
            "東京 4/2, 中山 2/1", 6);
        row("where both", {u8("--by"), u8("jockey"), u8("--where"), u8("course=東京"), u8("--where"), u8("sex=牡")},
            "田中　一郎 3/2, 佐藤　次郎 2/0", 5);
        row("from", {u8("--by"), u8("course"), u8("--from"), u8("961201")}, "中山 3/1", 3);
        row("sort", {u8("--by"), u8("frame"), u8("--sort"), u8("winRate")}, "2 3/2, 1 3/1, 3 3/0, 4 1/0, 5 1/0", 11);
        row("sort by place return", {u8("--by"), u8("course"), u8("--sort"), u8("placeReturnRate")},
            "東京 8/2, 中山 3/1", 11);
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, groups);
        QFETCH(int, baseline);
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json(args << u8("--min-runners") << u8("1"));
        QCOMPARE(groupsText(o), groups);
        QCOMPARE(o[u8("baseline")][u8("runners")].toInt(), baseline);
    }

    void split()
    {
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json({u8("--by"), u8("course"), u8("--split"), u8("961201"), u8("--min-runners"), u8("1")});
        QCOMPARE(o[u8("split")].toString(), u8("961201"));
        const QJsonArray groups = o[u8("groups")].toArray();
        const auto parts = [](const QJsonValue& g) {
            QStringList l;
            for (const QJsonValue& p : g[u8("parts")].toArray())
                l << u"%1 %2/%3"_s.arg(p[u8("key")].toString()).arg(p[u8("runners")].toInt()).arg(p[u8("wins")].toInt());
            return l.join(u8(", "));
        };
        QCOMPARE(parts(groups[0]), u8("961201前 8/2, 961201以降 0/0"));
        QCOMPARE(parts(groups[1]), u8("961201前 0/0, 961201以降 3/1"));
        QCOMPARE(parts(o[u8("baseline")]), u8("961201前 8/2, 961201以降 3/1"));
        // The table shows both parts under each group.
        const Run text = t.stats({u8("--by"), u8("course"), u8("--split"), u8("961201"), u8("--min-runners"), u8("1")});
        QVERIFY2(text.out.contains(u8("961201以降")), qPrintable(text.out));
    }

    // The default hides groups under 30 runners and says so; the groups hidden are counted.
    void minRunners()
    {
        HandTree t;
        QVERIFY(t.ok);
        const QJsonObject o = t.json({u8("--by"), u8("frame")});
        QCOMPARE(o[u8("minRunners")].toInt(), 30);
        QCOMPARE(o[u8("groups")].toArray().size(), 0);
        QCOMPARE(o[u8("hiddenGroups")].toInt(), 5);
        QCOMPARE(o[u8("hiddenRunners")].toInt(), 11);
        QCOMPARE(o[u8("baseline")][u8("runners")].toInt(), 11);
        const Run text = t.stats({u8("--by"), u8("frame")});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.contains(u8("30頭未満の組は表示しません (--min-runners 30): 5組 11頭")), qPrintable(text.out));
        const QJsonObject three = t.json({u8("--by"), u8("frame"), u8("--min-runners"), u8("3")});
        QCOMPARE(groupsText(three), u8("1 3/1, 2 3/2, 3 3/0"));
        QCOMPARE(three[u8("hiddenRunners")].toInt(), 2);
    }

    // The CSV: the JSON's names as columns, one row per group, then 全体.
    void csvRows()
    {
        HandTree t;
        QVERIFY(t.ok);
        const Run r = t.stats({u8("--by"), u8("surface,course"), u8("--min-runners"), u8("1"), u8("--csv")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(u8("surface,course,runners,races,wins,top2,top3,winRate,")));
        QVERIFY2(lines[1].startsWith(u8("芝,東京,5,1,1,2,3,0.2000,0.4000,0.6000,")), qPrintable(lines[1]));
        QVERIFY2(lines[4].startsWith(u8("全体,全体,11,3,3,6,9,")), qPrintable(lines[4]));
        const QStringList head = lines[0].split(u',');
        const QStringList cells = lines[3].split(u',');
        QCOMPARE(cells[head.indexOf(u8("winReturn"))], u8("820"));
        QCOMPARE(cells[head.indexOf(u8("placeReturn"))], u8("700"));
    }

    // Refused with exit 2 and a message naming what is wrong.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* name, QStringList args, const char* message) {
            QTest::newRow(name) << args << u(message);
        };
        row("no --by", {}, "stats: --by needs one key or two");
        row("unknown key", {u8("--by"), u8("colour")}, "stats: unknown key colour");
        row("three keys", {u8("--by"), u8("frame,sex,age")}, "--by takes one key or two, not frame,sex,age");
        row("a key twice", {u8("--by"), u8("frame,frame")}, "--by names frame twice");
        row("odds", {u8("--by"), u8("odds")}, "odds: the filed results hold the odds of the winners only");
        row("where without =", {u8("--by"), u8("frame"), u8("--where"), u8("frame")}, "--where needs KEY=VALUE, not frame");
        row("where unknown key", {u8("--by"), u8("frame"), u8("--where"), u8("colour=栗")}, "--where: unknown key colour");
        row("where bad band", {u8("--by"), u8("frame"), u8("--where"), u8("frame=9")},
            "--where frame=9: frame has no group 9 (1 2 3 4 5 6 7 8)");
        row("where nobody", {u8("--by"), u8("frame"), u8("--where"), u8("jockey=武田　太")},
            "--where jockey=武田　太: no runner has jockey 武田　太");
        row("min-runners", {u8("--by"), u8("frame"), u8("--min-runners"), u8("0")}, "--min-runners needs a number");
        row("min-runners text", {u8("--by"), u8("frame"), u8("--min-runners"), u8("many")}, "--min-runners needs a number");
        row("sort", {u8("--by"), u8("frame"), u8("--sort"), u8("luck")}, "--sort needs one of key runners");
        row("split", {u8("--by"), u8("frame"), u8("--split"), u8("961301")}, "--split needs a date");
        row("json and csv", {u8("--by"), u8("frame"), u8("--json"), u8("--csv")}, "--json and --csv exclude each other");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        HandTree t;
        QVERIFY(t.ok);
        const Run r = t.stats(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // The cache beside the tree: a second run reads no day; a day whose results change is read
    // again and counts as it now is; a day removed is gone.
    void cacheFollowsTheTree()
    {
        HandTree t;
        QVERIFY(t.ok);
        stats::Facts facts;
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        QCOMPARE(facts.daysRead, 2);
        QVERIFY(QFileInfo::exists(t.root.filePath(u8(stats::CacheName))));
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        QCOMPARE(facts.daysRead, 0);
        QCOMPARE(facts.runners.size(), std::size_t(11));

        // 中山 R1 now won by horse 3.
        std::vector<Horse> changed = NakayamaR1;
        changed[1].place = 2;
        changed[2].place = 1;
        QVERIFY(t.root.fileDay(t.nakayama, {resultOf(changed, "12", "07", "3", {3, 0, 450}, {})}));
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        QCOMPARE(facts.daysRead, 1);
        const QJsonObject o = t.json({u8("--by"), u8("number"), u8("--where"), u8("course=中山"), u8("--min-runners"), u8("1")});
        QCOMPARE(groupsText(o), u8("1 1/0, 2 1/0, 3 1/1"));
        QCOMPARE(o[u8("groups")][2][u8("winReturn")].toInt(), 450);
        QCOMPARE(o[u8("baseline")][u8("placeRunners")].toInt(), 0); // no place payouts in its results now

        QVERIFY(QFile::remove(t.root.resultsPath(t.tokyo)));
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        QCOMPARE(facts.days.size(), std::size_t(1));
        QCOMPARE(facts.runners.size(), std::size_t(3));

        // A cache that is not one, or one cut short, is read past: the facts come from the files.
        QFile cache(t.root.filePath(u8(stats::CacheName)));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        const QByteArray whole = cache.readAll();
        cache.close();
        for (const QByteArray& bad : {QByteArray("not a cache"), whole.left(whole.size() / 2)}) {
            QVERIFY(model::writeBytes(cache.fileName(), bad));
            QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
            QCOMPARE(facts.daysRead, 1);
            QCOMPARE(facts.runners.size(), std::size_t(3));
        }

        // Another jockey file: every day is read again, and the jockeys have their new names.
        const std::vector<Person> jockeys = {person("0001", "田中", "一郎", "1"), person("0002", "佐藤", "次郎", "2"),
                                             person("0003", "高橋", "三郎", "1")};
        QVERIFY(t.root.writeReferenceFiles(jockeys, {person("0101", "山田", "太郎", "1")}, sampleStandardTimes()));
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        QCOMPARE(facts.daysRead, 1);
        // 中山 R1 is the day left, won by horse 3 now.
        QCOMPARE(groupsText(t.json({u8("--by"), u8("jockey"), u8("--min-runners"), u8("1")})),
                 u8("佐藤　次郎 1/1, 田中　一郎 1/0, 高橋　三郎 1/0"));
    }

    // A season of demo data counted a second way: from the rows of the CSV export (past runs taken
    // from each horse's previous row, the marks from the backtest), every key's groups agree.
    void agreesWithTheExport();

    // The demo's days filed from archives and the same days filed from their CSV export give the
    // same statistics under every key.
    void sameFromArchivesAndCsv();
};

namespace {

// The independent count: one row per runner of a filed race as export-csv writes it.
struct Tally {
    int runners = 0, wins = 0, top2 = 0, top3 = 0;
    long long winReturn = 0, placeReturn = 0;
    bool operator==(const Tally&) const = default;
};

class Rows : public csv::ExportSink {
public:
    std::vector<QStringList> rows;
    QHash<QString, long long> placePaid; // "raceId horse"
    void resultRow(const QStringList& cells) override { rows.push_back(cells); }
    void racePayouts(const QString& raceId, const std::vector<csv::Paid>& paid) override
    {
        for (const csv::Paid& p : paid)
            if (p.pool == u8("複勝"))
                placePaid[raceId + u' ' + p.numbers] += p.yen;
    }
};

QString band(double v, const std::vector<std::pair<double, const char*>>& upTo, const char* last)
{
    for (const auto& [end, label] : upTo)
        if (v <= end)
            return u(label);
    return u(last);
}

QString personName(QString s)
{
    if (s.startsWith(u'[') && s.indexOf(u']') > 0)
        s = s.mid(s.indexOf(u']') + 1);
    return s.isEmpty() ? u8("不明") : s;
}

} // namespace

void TestStats::agreesWithTheExport()
{
    using namespace csv::out;
    QTemporaryDir dir;
    model::SeasonsOptions season;
    season.seasons = 1;
    QString error;
    QVERIFY2(model::writeSeasons(dir.path(), season, nullptr, &error), qPrintable(error));
    QVERIFY(root::set(dir.path()));
    Rows rows;
    QVERIFY(csv::exportTree({}, rows, nullptr).isEmpty());
    stats::Facts facts;
    QCOMPARE(stats::load(facts, {false, {}}), stats::LoadResult::Loaded);

    // Each horse's runs by date: filed races and the runs only its horse files know.
    std::map<QString, std::vector<const QStringList*>> runsOf;
    for (const QStringList& r : rows.rows)
        runsOf[r[HorseName] + u' ' + r[Birth]].push_back(&r);
    for (auto& [horse, runs] : runsOf)
        std::stable_sort(runs.begin(), runs.end(), [](const QStringList* a, const QStringList* b) { return (*a)[Date] < (*b)[Date]; });
    const auto previous = [&](const QStringList& r) -> const QStringList* {
        const auto& runs = runsOf[r[HorseName] + u' ' + r[Birth]];
        const QStringList* before = nullptr;
        for (const QStringList* x : runs)
            if ((*x)[Date] < r[Date])
                before = x;
        return before;
    };
    const auto classOf = [](const QStringList& r) {
        if (r[CategoryCode] == u"18" || r[CategoryCode] == u"19")
            return u8("障害");
        static const std::map<QString, const char*> names = {{u8("701"), "新馬"},     {u8("702"), "未出走"},
                                                             {u8("703"), "未勝利"},   {u8("005"), "500万以下"},
                                                             {u8("009"), "900万以下"}, {u8("015"), "1500万以下"},
                                                             {u8("999"), "オープン"}};
        const auto it = names.find(r[ClassCode]);
        return it == names.end() ? u8("その他") : u(it->second);
    };
    const auto labelOf = [&](stats::Key key, const QStringList& r) -> QString {
        const QStringList* last = previous(r);
        const int distance = r[Distance].toInt();
        switch (key) {
        case stats::Key::Jockey: return personName(r[Jockey]);
        case stats::Key::Trainer: return personName(r[Trainer]);
        case stats::Key::Sire: return r[Sire].isEmpty() ? u8("不明") : r[Sire];
        case stats::Key::DamSire: return r[DamSire].isEmpty() ? u8("不明") : r[DamSire];
        case stats::Key::Owner: return r[Owner].isEmpty() ? u8("不明") : r[Owner];
        case stats::Key::Frame: return r[Frame];
        case stats::Key::Number: return r[HorseNo];
        case stats::Key::Popularity: return r[Popularity].isEmpty() ? u8("不明") : r[Popularity];
        case stats::Key::Age: {
            const int age = r[Age].toInt();
            return age < 2 ? u8("不明") : age >= 10 ? u8("10歳-") : QString::number(age) + u8("歳");
        }
        case stats::Key::Sex: return r[Sex] == u"セ" ? u8("騙") : r[Sex].isEmpty() ? u8("不明") : r[Sex];
        case stats::Key::Carried:
            return r[Carried].isEmpty() ? u8("不明")
                                        : band(r[Carried].toDouble(), {{50.0, "-50.0kg"}, {52.0, "50.5-52.0kg"}, {54.0, "52.5-54.0kg"},
                                                                       {56.0, "54.5-56.0kg"}, {58.0, "56.5-58.0kg"}},
                                               "58.5kg-");
        case stats::Key::Body:
            return r[BodyWeight].isEmpty() ? u8("不明")
                                           : band(r[BodyWeight].toInt(), {{419, "-419kg"}, {439, "420-439kg"}, {459, "440-459kg"},
                                                                          {479, "460-479kg"}, {499, "480-499kg"}, {519, "500-519kg"}},
                                                  "520kg-");
        case stats::Key::BodyChange:
            if (!last)
                return u8("初出走");
            if (r[BodyWeight].isEmpty() || (*last)[BodyWeight].isEmpty())
                return u8("不明");
            return band(r[BodyWeight].toInt() - (*last)[BodyWeight].toInt(),
                        {{-10, "-10kg以下"}, {-4, "-9〜-4kg"}, {3, "-3〜+3kg"}, {9, "+4〜+9kg"}}, "+10kg以上");
        case stats::Key::Interval: {
            if (!last)
                return u8("初出走");
            const qint64 days = QDate::fromString((*last)[Date], Qt::ISODate).daysTo(QDate::fromString(r[Date], Qt::ISODate));
            return band(double(days), {{14, "-14日"}, {28, "15-28日"}, {56, "29-56日"}, {112, "57-112日"}}, "113日-");
        }
        case stats::Key::LastPlace:
            if (!last)
                return u8("初出走");
            if ((*last)[Place].isEmpty())
                return u8("不明");
            return band((*last)[Place].toInt(), {{1, "1着"}, {2, "2着"}, {3, "3着"}, {5, "4-5着"}, {9, "6-9着"}}, "10着-");
        case stats::Key::DistanceChange: {
            if (!last)
                return u8("初出走");
            const int before = (*last)[Distance].toInt();
            return distance > before ? u8("延長") : distance == before ? u8("同距離") : u8("短縮");
        }
        case stats::Key::Own: return u8("なし");
        case stats::Key::Course: return r[CourseName];
        case stats::Key::Surface: return r[Surface];
        case stats::Key::Distance:
            return band(distance, {{1300, "1000-1300m"}, {1899, "1301-1899m"}, {2100, "1900-2100m"}, {2700, "2101-2700m"}}, "2701m-");
        case stats::Key::ExactDistance: return r[Distance] + u'm';
        case stats::Key::CourseDistance:
            return r[CourseName] + (r[Surface] == u"ダート" ? u8("ダ") : r[Surface] == u"芝" ? u8("芝") : u8("障")) + r[Distance];
        case stats::Key::Going: return r[Going].isEmpty() ? u8("不明") : r[Going];
        case stats::Key::Class: return classOf(r);
        case stats::Key::Runners:
            return band(r[FieldSize].toInt(), {{8, "-8頭"}, {12, "9-12頭"}, {16, "13-16頭"}}, "17-18頭");
        case stats::Key::Month: return QString::number(r[Date].mid(5, 2).toInt()) + u8("月");
        case stats::Key::Year: return r[Date].left(4);
        case stats::Key::Mark: break;
        }
        return {};
    };

    // The program's marks: the backtest counts them over the same races.
    FileTable files;
    backtest::Report report;
    backtest::Options options;
    options.intervals = false;
    QCOMPARE(backtest::run(files, options, report), openday::ReferenceResult::Opened);
    std::map<QString, Tally> marks;
    for (int m = 0; m < backtest::MarkCount; ++m) {
        const backtest::MarkCounts& c = report.total.marks[std::size_t(m)];
        if (c.runners > 0)
            marks[stats::bandsOf(stats::Key::Mark)[m]] = {c.runners, c.wins, c.top2, c.top3, c.winPayback, -1};
    }

    for (int k = 0; k < stats::KeyCount; ++k) {
        const auto key = stats::Key(k);
        std::map<QString, Tally> expected;
        if (key == stats::Key::Mark) {
            expected = marks;
        } else {
            for (const QStringList& r : rows.rows) {
                if (!r[PastRunOnly].isEmpty() || r[Place].isEmpty())
                    continue;
                Tally& t = expected[labelOf(key, r)];
                const int place = r[Place].toInt();
                ++t.runners;
                t.wins += place == 1;
                t.top2 += place <= 2;
                t.top3 += place <= 3;
                if (!r[WinOdds].isEmpty())
                    t.winReturn += qRound64(r[WinOdds].toDouble() * 100);
                t.placeReturn += rows.placePaid.value(r[RaceId] + u' ' + r[HorseNo]);
            }
        }
        stats::Query q;
        q.by = {key};
        q.minRunners = 1;
        q.intervals = false;
        const stats::Table table = stats::compute(facts, q, {});
        std::map<QString, Tally> counted;
        for (const stats::Group& g : table.groups) {
            const stats::Counts& c = g.figures.counts;
            counted[g.key[0]] = {c.runners, c.wins, c.top2, c.top3, c.winReturn, key == stats::Key::Mark ? -1 : c.placeReturn};
        }
        if (counted != expected) {
            for (const auto& [label, t] : expected) {
                const Tally c = counted.count(label) ? counted[label] : Tally{};
                if (!(c == t))
                    qWarning().noquote() << stats::keyName(key) << label << "export" << t.runners << t.wins << t.winReturn
                                         << t.placeReturn << "stats" << c.runners << c.wins << c.winReturn << c.placeReturn;
            }
            for (const auto& [label, c] : counted)
                if (!expected.count(label))
                    qWarning().noquote() << stats::keyName(key) << label << "only in stats" << c.runners;
        }
        QVERIFY2(counted == expected, qPrintable(stats::keyName(key)));
    }
    QVERIFY(facts.runners.size() > 40000); // a whole season
}

void TestStats::sameFromArchivesAndCsv()
{
    if (cli({u8("import-csv"), u8("--help")}).exitCode != 0)
        QSKIP("turfscan-cli has no import-csv");
    QTemporaryDir dir;
    const QString demo = dir.filePath(u8("demo")), csvDir = dir.filePath(u8("csv")), copy = dir.filePath(u8("copy"));
    QString error;
    QVERIFY2(model::writeDemoRoot(demo, model::DefaultSeed, &error), qPrintable(error));
    QCOMPARE(cli({u8("export-csv"), u8("--root"), demo, u8("--out"), csvDir}).exitCode, 0);
    QVERIFY(QDir().mkpath(copy));
    QVERIFY(QFile::copy(demo + u8("/基準Ｔ.yes"), copy + u8("/基準Ｔ.yes")));
    QCOMPARE(cli({u8("init"), u8("--root"), copy}).exitCode, 0);
    const Run imported = cli({u8("import-csv"), u8("--root"), copy, csvDir + u8("/results.csv"), csvDir + u8("/payouts.csv")});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err.left(2000)));
    for (const QString& key : stats::keyNames()) {
        const QStringList args{u8("stats"), u8("--by"), key, u8("--min-runners"), u8("1"), u8("--json")};
        const Run before = cli(QStringList(args) << u8("--root") << demo);
        const Run after = cli(QStringList(args) << u8("--root") << copy);
        QCOMPARE(before.exitCode, 0);
        QVERIFY2(!before.out.isEmpty() && after.out == before.out, qPrintable(key));
    }
}

QTEST_GUILESS_MAIN(TestStats)
#include "tst_stats.moc"
