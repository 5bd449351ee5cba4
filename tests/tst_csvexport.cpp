// The CSV export: the cell writer's quoting, the rows a small data root gives (filed runners, past
// runs known only from a horse file, payouts), the period, and what the command says when it cannot
// export.
#include "datastore/era.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "platform/csvwriter.h"
#include "csv/in/csvreader.h"
#include "csv/out/export.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "model/demodata.h"
#include "support/fixtureroot.h"

#include <QHash>
#include <map>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QTest>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
    QByteArray bytes; // of out
};

Run cli(const QStringList& args)
{
    QProcess p;
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.bytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.bytes);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class Collect : public csv::ExportSink {
public:
    void resultRow(const QStringList& cells) override
    {
        rows << csv::line(cells);
        cellRows.push_back(cells);
    }
    void racePayouts(const QString& raceId, const std::vector<csv::Paid>& paid) override
    {
        for (const csv::Paid& p : paid)
            payouts << csv::line({raceId, p.pool, p.numbers, QString::number(p.yen)});
    }
    QStringList rows, payouts;
    std::vector<QStringList> cellRows;
};

int column(const char* name) { return int(csv::resultColumns().indexOf(u8(name))); }

PastRun run(const char* course, const char* kai, const char* nithi, const char* uma, const char* month,
            const char* dayOfMonth)
{
    PastRun r;
    r.course = u8(course);
    r.kai = u8(kai);
    r.nithi = u8(nithi);
    r.umaBan = u8(uma);
    r.month = u8(month);
    r.day = u8(dayOfMonth);
    return r;
}

Runner runner(const char* name, const char* sex, const char* jockey)
{
    Runner r;
    r.name = u8(name);
    r.sex = u8(sex);
    r.jockeyCode = u8(jockey);
    return r;
}

RaceDay day(const char* nithi, std::vector<Runner> runners)
{
    RaceDay d;
    d.course = u8("05");
    d.kai = u8("3");
    d.nithi = u8(nithi);
    Race race;
    race.runners = std::move(runners);
    d.races = {race};
    return d;
}

ResultLine line(const char* frame, const char* place, const char* time, const char* body, const char* pop)
{
    ResultLine l;
    l.frame = u8(frame);
    l.place = u8(place);
    l.time = u8(time);
    l.bodyWeight = u8(body);
    l.popularity = u8(pop);
    return l;
}

// 96東京31 (1 June 1996): three runners, won by 2. 96東京32 (2 June): アオゾラ again, whose horse
// record holds the run of 1 June (graded "E", against ﾍﾞﾆﾊﾞﾅ) and one of 14 April at 中山, a day
// that is not filed. 96東京33: a card without results.
struct Tree {
    FixtureRoot root;
    bool ok = false;
    RaceDay first, second, third;

    Tree()
    {
        const std::vector<Person> jockeys{person("0001", "岡本", "聡", "1"), person("0002", "Ｍ．ケリガン", "", "3")};
        const std::vector<Person> trainers{person("0101", "佐々木", "稔", "2")};
        Runner aozora = runner("アオゾラ", "1", "0001");
        aozora.owner = u8("青空\"商事\",東");
        first = day("1", {aozora, runner("ベニバナ", "2", "0002"), runner("クロカゼ", "3", "0001")});
        std::vector<RaceResult> firstResults(1);
        RaceResult& a = firstResults[0];
        a.edition = u8("005");
        a.going = u8("2");
        a.win = {2, 0, 340};
        a.place = {Pay{2, 0, 150}, Pay{1, 0, 180}, Pay{3, 0, 200}};
        a.bracket = {1, 2, 500};
        a.quinella = {1, 2, 820};
        a.lines = {line("1", "02", "1342", "480", "02"), line("2", "01", "1340", "452", "01"),
                   line("3", "03", "1351", "500", "03")};

        PastRun thatDay = run("05", "3", "1", "01", "06", "01");
        thatDay.grade = u8("E");
        thatDay.raceName = u8("テスト");
        thatDay.runners = u8("03");
        thatDay.otherHorse = u8("ﾍﾞﾆﾊﾞﾅ");
        thatDay.jockey = u8("ｵｶﾓﾄ ｻﾄｼ");
        PastRun april = run("06", "2", "4", "07", "04", "14");
        april.classCode = u8("703");
        april.distance = u8("1800");
        april.track = u8("17");
        april.raceName = u8("");
        april.runners = u8("12");
        april.otherHorse = u8("ﾊﾔﾃ");
        april.winnerTime = u8("1500");
        april.frame = u8("4");
        april.place = u8("03");
        april.time = u8("1505");
        april.weightTenths = u8("540");
        april.bodyWeight = u8("476");
        april.corners = {u8("05"), u8("05"), u8("04"), u8("03")};
        april.last3f = u8("360");
        april.jockey = u8("ｵｶﾓﾄ ｻﾄｼ");
        april.popularity = u8("05");
        aozora.runs = {thatDay, april};
        second = day("2", {aozora, runner("シロガネ", "1", "0002")});
        std::vector<RaceResult> secondResults(1);
        RaceResult& b = secondResults[0];
        b.day = u8("02");
        b.win = {1, 0, 260};
        b.place = {Pay{1, 0, 110}, Pay{2, 0, 120}, Pay{0, 0, 0}};
        b.bracket = {1, 2, 300};
        b.quinella = {1, 2, 300};
        b.lines = {line("1", "01", "1338", "486", "01"), line("2", "02", "1345", "470", "02")};

        third = day("3", {runner("ミライ", "2", "0001")});
        ok = root.isValid() && root.writeReferenceFiles(jockeys, trainers, sampleStandardTimes())
          && root.fileDay(first, firstResults) && root.fileDay(second, secondResults) && root.fileDay(third);
    }
};

const char* const Header =
    "レースID,レース日付,競馬場コード,競馬場名,開催回数,開催日数,レース番号,レース名,回次,競争条件,グレード,"
    "グレードコード,種別コード,条件コード,重量,芝・ダート区分,右左回り・直線区分,トラックコード,距離(m),天候,"
    "馬場状態1,頭数,着順,枠番,馬番,馬名,性別,馬齢,生年月日,毛色,父,母,母父,母母,馬主,斤量,騎手,騎手コード,調教師,"
    "調教師コード,タイム,1コーナー,2コーナー,3コーナー,4コーナー,上り,単勝,人気,馬体重,増減,勝ちタイム,相手馬,"
    "過去走騎手,過去走のみ";

// The rows of the tree, written out by hand from the fixture above.
const char* const PastOnlyRow =
    ",1996-04-14,06,中山,2,4,,,,未勝利,,F,,703,,芝,右,17,1800,晴,良,12,3,4,7,アオゾラ,牡,4,1993-04-15,鹿毛,"
    "テストシャトル,テストレディ,テストブレイヴ,テストメリー,\"青空\"\"商事\"\",東\",54.0,,,,,1:50.5,5,5,4,3,36.0,,5,"
    "476,,1:50.0,ﾊﾔﾃ,ｵｶﾓﾄ ｻﾄｼ,1";
const char* const FirstDayRows[] = {
    "199605030101,1996-06-01,05,東京,3,1,1,テスト特別,5,4歳以上500万下,,E,13,005,定量,芝,左,11,1600,晴,稍重,3,2,1,"
    "1,アオゾラ,牡,4,1993-04-15,鹿毛,テストシャトル,テストレディ,テストブレイヴ,テストメリー,\"青空\"\"商事\"\",東\","
    "55.0,[東]岡本　聡,0001,[西]佐々木　稔,0101,1:34.2,,,1,1,34.5,,2,480,,1:34.0,ﾍﾞﾆﾊﾞﾅ,ｵｶﾓﾄ ｻﾄｼ,",
    "199605030101,1996-06-01,05,東京,3,1,1,テスト特別,5,4歳以上500万下,,E,13,005,定量,芝,左,11,1600,晴,稍重,3,1,2,"
    "2,ベニバナ,牝,4,1993-04-15,鹿毛,テストシャトル,テストレディ,テストブレイヴ,テストメリー,テスト商事,55.0,"
    "[外]Ｍ．ケリガン,0002,[西]佐々木　稔,0101,1:34.0,,,1,1,34.5,3.4,1,452,,1:34.0,,,",
};
const char* const FirstDayThirdRow =
    "199605030101,1996-06-01,05,東京,3,1,1,テスト特別,5,4歳以上500万下,,E,13,005,定量,芝,左,11,1600,晴,稍重,3,3,3,3,"
    "クロカゼ,セ,4,1993-04-15,鹿毛,テストシャトル,テストレディ,テストブレイヴ,テストメリー,テスト商事,55.0,[東]岡本　聡,0001,"
    "[西]佐々木　稔,0101,1:35.1,,,1,1,34.5,,3,500,,1:34.0,,,";
const char* const SecondDaySecondRow =
    "199605030201,1996-06-02,05,東京,3,2,1,テスト特別,,4歳以上500万下,,,13,005,定量,芝,左,11,1600,晴,良,2,2,2,2,"
    "シロガネ,牡,4,1993-04-15,鹿毛,テストシャトル,テストレディ,テストブレイヴ,テストメリー,テスト商事,55.0,[外]Ｍ．ケリガン,0002,"
    "[西]佐々木　稔,0101,1:34.5,,,1,1,34.5,,2,470,,,,,";
// A card without results: no date, weather, going, place, frame or result columns.
const char* const ThirdDayRow =
    "199605030301,,05,東京,3,3,1,テスト特別,,4歳以上500万下,,,13,005,定量,芝,左,11,1600,,,1,,,1,ミライ,牝,4,1993-04-15,"
    "鹿毛,テストシャトル,テストレディ,テストブレイヴ,テストメリー,テスト商事,55.0,[東]岡本　聡,0001,[西]佐々木　稔,0101,,,,,,,,,,,,,,";
const char* const SecondDayRow =
    "199605030201,1996-06-02,05,東京,3,2,1,テスト特別,,4歳以上500万下,,,13,005,定量,芝,左,11,1600,晴,良,2,1,1,1,"
    "アオゾラ,牡,4,1993-04-15,鹿毛,テストシャトル,テストレディ,テストブレイヴ,テストメリー,\"青空\"\"商事\"\",東\","
    "55.0,[東]岡本　聡,0001,[西]佐々木　稔,0101,1:33.8,,,1,1,34.5,2.6,1,486,+6,,,,";

} // namespace

class TstCsvExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quoting_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u8("アオゾラ") << u8("アオゾラ");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("quote") << u8("a\"b") << u8("\"a\"\"b\"");
        QTest::newRow("comma") << u8("a,b") << u8("\"a,b\"");
        QTest::newRow("newline") << u8("a\nb") << u8("\"a\nb\"");
        QTest::newRow("carriage return") << u8("a\rb") << u8("\"a\rb\"");
        QTest::newRow("leading blank") << u8(" a") << u8("\" a\"");
        QTest::newRow("trailing full-width blank") << u8("a　") << u8("\"a　\"");
        QTest::newRow("inner blank") << u8("ﾀﾅｶ ｲﾁﾛｳ") << u8("ﾀﾅｶ ｲﾁﾛｳ");
    }
    void quoting()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(csv::quoted(cell), written);
    }

    // A spreadsheet's cells: what it would run as a formula is kept as text, numbers stay numbers.
    void spreadsheetCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("formula") << u8("=HYPERLINK(\"http://ev.il\",\"x\")") << u8("\"'=HYPERLINK(\"\"http://ev.il\"\",\"\"x\"\")\"");
        QTest::newRow("plus") << u8("+1+2") << u8("'+1+2");
        QTest::newRow("minus") << u8("-2+3") << u8("'-2+3");
        QTest::newRow("at") << u8("@SUM(A1)") << u8("'@SUM(A1)");
        QTest::newRow("tab") << u8("\t=1") << u8("'\t=1");
        QTest::newRow("negative number") << u8("-1900") << u8("-1900");
        QTest::newRow("decimal") << u8("+12.5") << u8("+12.5");
        QTest::newRow("pair") << u8("1-2") << u8("1-2");
        QTest::newRow("name") << u8("東京") << u8("東京");
    }
    void spreadsheetCells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(csv::spreadsheetCell(cell), written);
    }
    void spreadsheetBytes()
    {
        QCOMPARE(csv::spreadsheetBytes({{u8("日付"), u8("a,b")}, {u8("=1"), QString()}}),
                 QByteArray("\xEF\xBB\xBF") + u8("日付,\"a,b\"\r\n'=1,\r\n").toUtf8());
    }

    // A race name that a spreadsheet would run: the default export and --csv keep it exact; the
    // spreadsheet form (--excel) begins with the byte order mark and writes it as text.
    void spreadsheetForm()
    {
        FixtureRoot root;
        RaceDay day = sampleDay();
        day.races[0].name = u8("=HYPERLINK()");
        std::vector<RaceResult> results = sampleResults();
        results[0].name = day.races[0].name;
        QVERIFY(root.fileDay(day, results));
        const QByteArray bom("\xEF\xBB\xBF");
        const QString exact = u8(",=HYPERLINK(),"), guarded = u8(",'=HYPERLINK(),");
        for (const bool excel : {false, true}) {
            QTemporaryDir out;
            QStringList args{u8("export-csv"), u8("--root"), root.path(), u8("--out"), out.path()};
            if (excel)
                args << u8("--excel");
            const Run r = cli(args);
            QCOMPARE(r.exitCode, 0);
            QFile f(out.filePath(u8("results.csv")));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QCOMPARE(bytes.startsWith(bom), excel);
            QVERIFY(QString::fromUtf8(bytes).contains(excel ? guarded : exact));
            QVERIFY(!QString::fromUtf8(bytes).contains(excel ? exact : guarded));
            const Run race = cli({u8("race"), u8("--root"), root.path(), model::dayName(day) + u8(".dat"), u8("1"),
                                  excel ? u8("--excel") : u8("--csv")});
            QCOMPARE(race.exitCode, 0);
            QVERIFY2(race.bytes.startsWith(bom) == excel, race.bytes.left(80).toHex().constData());
        }
        const Run both = cli({u8("race"), u8("--root"), root.path(), u8("x.dat"), u8("1"), u8("--csv"), u8("--excel")});
        QCOMPARE(both.exitCode, 2);
    }

    // Lines end in CR LF; a writer dropped before commit() leaves the file that was there.
    void writerReplacesOnlyWhenCommitted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u8("x.csv"));
        {
            csv::Writer w(path);
            QVERIFY(w.open());
            w.row({u8("a"), u8("b,c")});
            w.row({u8("1"), QString()});
            QVERIFY(w.commit());
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,\"b,c\"\r\n1,\r\n"));
        f.close();
        {
            csv::Writer w(path);
            QVERIFY(w.open());
            w.row({u8("half")});
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,\"b,c\"\r\n1,\r\n"));
    }

    // Every runner of every filed day, the run known only from a horse file marked and first (it is
    // the earliest), and the payouts of the days with results.
    void exportsTheTree()
    {
        Tree t;
        QVERIFY(t.ok);
        Collect c;
        csv::ExportSummary s;
        QCOMPARE(csv::exportTree({}, c, &s), QString());
        QCOMPARE(csv::line(csv::resultColumns()), u8(Header));
        QCOMPARE(c.rows.size(), 1 + 3 + 2 + 1);
        QCOMPARE(c.rows[0], u8(PastOnlyRow));
        QCOMPARE(c.rows[1], u8(FirstDayRows[0]));
        QCOMPARE(c.rows[2], u8(FirstDayRows[1]));
        QCOMPARE(c.rows[3], u8(FirstDayThirdRow));
        QCOMPARE(c.rows[4], u8(SecondDayRow));
        QCOMPARE(c.rows[5], u8(SecondDaySecondRow));
        QCOMPARE(c.rows[6], u8(ThirdDayRow));
        QCOMPARE(c.payouts, QStringList({
                                u8("199605030101,単勝,2,340"), u8("199605030101,複勝,2,150"),
                                u8("199605030101,複勝,1,180"), u8("199605030101,複勝,3,200"),
                                u8("199605030101,枠連,1-2,500"), u8("199605030101,馬連,1-2,820"),
                                u8("199605030201,単勝,1,260"), u8("199605030201,複勝,1,110"),
                                u8("199605030201,複勝,2,120"), u8("199605030201,枠連,1-2,300"),
                                u8("199605030201,馬連,1-2,300"),
                            }));
        QCOMPARE(s.days, 3);
        QCOMPARE(s.races, 3);
        QCOMPARE(s.rows, 7);
        QCOMPARE(s.pastRunRows, 1);
        QCOMPARE(s.payoutRows, 11);

        // The wide form of the public dataset: the pools' slots in order, empty where unpaid.
        const std::vector<csv::Paid> paid{{u8("単勝"), u8("2"), 340}, {u8("複勝"), u8("2"), 150},
                                          {u8("枠連"), u8("1-2"), 500}, {u8("馬連"), u8("1-2"), 820}};
        const QStringList wide = csv::wideOddsRow(u8("199605030101"), paid);
        QCOMPARE(wide.size(), csv::wideOddsColumns().size());
        QCOMPARE(csv::wideOddsColumns().mid(0, 5).join(u','), u8("レースID,単勝1_馬番,単勝1_オッズ,単勝2_馬番,単勝2_オッズ"));
        QCOMPARE(csv::line(wide), u8("199605030101,2,340,,,2,150,,,,,,,,,1,2,500,,,,1,2,820,,,"));
    }

    // What an import needs to give every horse file its past runs: on the demo days, each runner's
    // five latest earlier rows are the five runs its horse file holds, in order.
    void rowsRebuildThePastRuns()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(writeDemoRoot(dir.path(), DefaultSeed, &error), qPrintable(error));
        QVERIFY(root::set(dir.path()));
        Collect c;
        QCOMPARE(csv::exportTree({}, c, nullptr), QString());
        const int id = column("レースID"), date = column("レース日付"), course = column("競馬場コード"),
                  kai = column("開催回数"), nithi = column("開催日数"), uma = column("馬番"), name = column("馬名"),
                  birth = column("生年月日"), distance = column("距離(m)"), track = column("トラックコード"),
                  place = column("着順"), time = column("タイム"), body = column("馬体重");
        std::map<QString, std::vector<const QStringList*>> byHorse; // name and birth year: rows in date order
        QHash<QString, const QStringList*> byRunner;                // race id and horse number
        for (const QStringList& r : c.cellRows) {
            byHorse[r[name] + u'|' + r[birth].left(4)].push_back(&r);
            if (!r[id].isEmpty())
                byRunner.insert(r[id] + u'|' + r[uma], &r);
        }
        for (auto& [key, rows] : byHorse)
            std::stable_sort(rows.begin(), rows.end(), [&](auto* a, auto* b) { return (*a)[date] < (*b)[date]; });

        int runs = 0;
        for (const QString& path : openday::filedCardFiles()) {
            RecordFile card, horses;
            QVERIFY(card.open(path));
            QVERIFY(horses.open(path.left(path.lastIndexOf(u'/') + 1)
                                + openday::horseFileName(path.mid(path.lastIndexOf(u'/') + 1))));
            const QString raceIdDay = QString::number(era::fullYear(*card.number(card::Year))) + card.text(card::Course)
                                    + u"0" + card.text(card::Kai) + u"0" + card.text(card::Nithi);
            for (int r = 1; r <= card::MaxRaces && !card.eofAt(card::raceBase(r) + 1); ++r) {
                for (int n = 1; n <= card::runnersOf(card, r); ++n) {
                    const QStringList* own = byRunner.value(raceIdDay + u"%1"_qs.arg(r, 2, 10, QChar(u'0')) + u'|'
                                                            + QString::number(n));
                    QVERIFY2(own, qPrintable(path));
                    const auto& all = byHorse[(*own)[name] + u'|' + (*own)[birth].left(4)];
                    std::vector<const QStringList*> earlier;
                    for (const QStringList* x : all)
                        if ((*x)[date] < (*own)[date])
                            earlier.insert(earlier.begin(), x); // latest first
                    const qint64 index = card::horseIndex(card, r, n);
                    for (int k = 1; k <= 5; ++k) {
                        const horse::PastRun p = horse::readPastRun(horses, index, k);
                        if (!p.year.value) {
                            QVERIFY2(earlier.size() < std::size_t(k), qPrintable((*own)[name]));
                            break;
                        }
                        QVERIFY2(earlier.size() >= std::size_t(k), qPrintable((*own)[name]));
                        const QStringList& e = *earlier[std::size_t(k - 1)];
                        const QString when = QDate(era::fullYear(*p.year.value), *p.month.value, *p.day.value)
                                                 .toString(Qt::ISODate);
                        const QString ran = u"%1:%2.%3"_qs.arg(*p.timeMin.value)
                                                .arg(*p.timeSec.value, 2, 10, QChar(u'0'))
                                                .arg(*p.timeTenth.value);
                        QCOMPARE(e[date], when);
                        QCOMPARE(QStringList({e[course], e[kai], e[nithi], e[uma], e[distance], e[track], e[place],
                                              e[time], e[body]}),
                                 QStringList({p.course, p.kai.text(), p.nithi.text(), QString::number(*p.umaBan.value),
                                              QString::number(*p.distance.value), p.track,
                                              QString::number(*p.place.value), ran,
                                              QString::number(*p.bodyWeight.value)}));
                        ++runs;
                    }
                }
            }
        }
        QVERIFY(runs > 10000);
    }

    // The command: the period keeps its days and leaves out what has no date; the files are there.
    void period()
    {
        Tree t;
        QVERIFY(t.ok);
        QTemporaryDir out;
        const Run r = cli({u8("export-csv"), u8("--root"), t.root.path(), u8("--from"), u8("960602"),
                           u8("--to"), u8("960602"), u8("--out"), out.path()});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(u8("成績のない開催日 1 件")), qPrintable(r.err));
        QFile f(out.filePath(u8("results.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u8("\r\n"));
        f.close();
        QCOMPARE(lines.size(), 1 + 2 + 1); // the header, the day's two runners, the empty end
        QCOMPARE(lines[0], u8(Header));
        QCOMPARE(lines[1], u8(SecondDayRow));
        QVERIFY(lines[2].startsWith(u8("199605030201,1996-06-02,")));
        QFile p(out.filePath(u8("payouts.csv")));
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(p.readAll()).count(u8("\r\n")), 1 + 5);

        // Only the run of April: the past run is in the period though the day it is read from is not.
        const Run april = cli({u8("export-csv"), u8("--root"), t.root.path(), u8("--to"), u8("960531"),
                               u8("--out"), out.path()});
        QCOMPARE(april.exitCode, 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), u8(Header) + u8("\r\n") + u8(PastOnlyRow) + u8("\r\n"));
    }

    // The round trip: the demo days exported, imported into a new data root, give every day's race
    // view and the backtest as they were. Runs once the CSV import is built into the tool.
    void roundTrip()
    {
        if (cli({u8("import-csv"), u8("--help")}).exitCode != 0)
            QSKIP("turfscan-cli has no import-csv");
        QTemporaryDir dir;
        const QString demo = dir.filePath(u8("demo")), csvDir = dir.filePath(u8("csv")), copy = dir.filePath(u8("copy"));
        QString error;
        QVERIFY2(writeDemoRoot(demo, DefaultSeed, &error), qPrintable(error));
        QCOMPARE(cli({u8("export-csv"), u8("--root"), demo, u8("--out"), csvDir}).exitCode, 0);
        // The standard times are no race data: they go beside the CSV, and init keeps them.
        QVERIFY(QDir().mkpath(copy));
        QVERIFY(QFile::copy(demo + u'/' + u8(StandardTimeName), copy + u'/' + u8(StandardTimeName)));
        QCOMPARE(cli({u8("init"), u8("--root"), copy}).exitCode, 0);
        const Run imported = cli({u8("import-csv"), u8("--root"), copy, csvDir + u8("/results.csv"),
                                  csvDir + u8("/payouts.csv")});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err.left(2000)));

        const Run days = cli({u8("days"), u8("--root"), demo, u8("--json")});
        QCOMPARE(cli({u8("days"), u8("--root"), copy, u8("--json")}).out, days.out);
        const QJsonArray list = QJsonDocument::fromJson(days.out.toUtf8()).array();
        QCOMPARE(list.size(), 24);
        for (const QJsonValue& d : list) {
            const QString day = d[u8("day")].toString();
            const Run before = cli({u8("race"), u8("--root"), demo, day, u8("all"), u8("--json")});
            const Run after = cli({u8("race"), u8("--root"), copy, day, u8("all"), u8("--json")});
            QCOMPARE(before.exitCode, 0);
            QVERIFY2(after.out == before.out, qPrintable(day));
        }
        const Run backtest = cli({u8("backtest"), u8("--root"), demo, u8("--json")});
        QCOMPARE(backtest.exitCode, 0);
        QCOMPARE(cli({u8("backtest"), u8("--root"), copy, u8("--json")}).out, backtest.out);

        // The codes the export writes beside the texts are taken over them; without 条件コード and
        // トラックコード, and a flat race's 種別コード, the condition, surface and direction texts give
        // the same files. (A steeplechase's category, 18 or 19, the demo draws apart from its class.)
        csvin::CsvReader reader;
        QVERIFY(reader.open(csvDir + u8("/results.csv")));
        csvin::Row row;
        QVERIFY(reader.next(&row));
        const qsizetype category = row.cells.indexOf(u8("種別コード")), classCode = row.cells.indexOf(u8("条件コード")),
                        track = row.cells.indexOf(u8("トラックコード"));
        QString stripped = csv::line(row.cells) + u8("\r\n");
        while (reader.next(&row)) {
            if (row.cells[track] != u8("51"))
                row.cells[category].clear();
            row.cells[classCode].clear();
            row.cells[track].clear();
            stripped += csv::line(row.cells) + u8("\r\n");
        }
        QVERIFY(model::writeBytes(csvDir + u8("/texts.csv"), stripped.toUtf8()));
        const QString texts = dir.filePath(u8("texts"));
        QVERIFY(QDir().mkpath(texts));
        QVERIFY(QFile::copy(demo + u'/' + u8(StandardTimeName), texts + u'/' + u8(StandardTimeName)));
        QCOMPARE(cli({u8("init"), u8("--root"), texts}).exitCode, 0);
        QCOMPARE(cli({u8("import-csv"), u8("--root"), texts, csvDir + u8("/texts.csv"), csvDir + u8("/payouts.csv")}).exitCode, 0);
        const auto dayFiles = [](const QString& root) {
            QMap<QString, QByteArray> out;
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next(), rel = QDir(root).relativeFilePath(path);
                if (rel.startsWith(u8("開催場/")) || rel.startsWith(u8("成績/")) || rel == u8("kishu.dat") || rel == u8("chou.dat")) {
                    QFile f(path);
                    out[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
                }
            }
            return out;
        };
        const QMap<QString, QByteArray> withCodes = dayFiles(copy), fromTexts = dayFiles(texts);
        QCOMPARE(withCodes.size(), 24 * 3 + 2);
        for (auto it = withCodes.cbegin(); it != withCodes.cend(); ++it)
            QVERIFY2(fromTexts.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no --out") << QStringList{} << 2 << u8("--out DIR is required");
        QTest::newRow("bad date") << QStringList{u8("--from"), u8("961301")} << 2
                                  << u8("export-csv: --from needs a date YYMMDD or YYYYMMDD such as 960921 or 20200105, not 961301");
        QTest::newRow("from after to") << QStringList{u8("--from"), u8("960602"), u8("--to"), u8("960601")}
                                       << 2 << u8("--from comes after --to");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        Tree t;
        QVERIFY(t.ok);
        QTemporaryDir out;
        QStringList all{u8("export-csv"), u8("--root"), t.root.path()};
        all << args;
        if (!args.isEmpty())
            all << u8("--out") << out.path();
        const Run r = cli(all);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(QDir(out.path()).isEmpty());
    }

    // A root with nothing filed, and a day whose horse file is gone: a message naming what is
    // missing, exit 1, and the files of an earlier export stay as they were.
    void cannotExport()
    {
        QTemporaryDir out;
        {
            FixtureRoot empty;
            QVERIFY(empty.isValid());
            const Run r = cli({u8("export-csv"), u8("--root"), empty.path(), u8("--out"), out.path()});
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(u8("出力する開催日がありません")), qPrintable(r.err));
            QVERIFY(QDir(out.path()).isEmpty());
        }
        Tree t;
        QVERIFY(t.ok);
        QCOMPARE(cli({u8("export-csv"), u8("--root"), t.root.path(), u8("--out"), out.path()}).exitCode, 0);
        QFile before(out.filePath(u8("results.csv")));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray earlier = before.readAll();
        before.close();
        QVERIFY(QFile::remove(t.root.horsePath(t.second)));
        const Run r = cli({u8("export-csv"), u8("--root"), t.root.path(), u8("--out"), out.path()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u8("馬ファイルがありません")) && r.err.contains(t.root.horsePath(t.second)), qPrintable(r.err));
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), earlier);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstCsvExport)
#include "tst_csvexport.moc"
