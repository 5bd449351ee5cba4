// Real CSV layouts filed as published: result tables without dates joined to a races file by race
// id, tables with a column map of their own names and constants, a scraper's three files a day,
// tab-separated files; the refusals of maps and of rows that contradict each other, each naming its
// place with nothing filed; meeting numbers derived from dates, kept when later weeks come.
#include "csv/in/columnmap.h"
#include "csv/in/csvimport.h"
#include "csv/in/meetings.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ts;

namespace {

struct Files {
    QTemporaryDir dir;
    QString root() const { return dir.path() + u"/root/"_s; }
    QString write(const QString& name, const QString& text, const QByteArray& prefix = {})
    {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(prefix + text.toUtf8()) < 0)
            return {};
        return path;
    }
};

int importCsv(const QString& root, const QStringList& args, QJsonObject* summary, QString* errors = nullptr)
{
    QProcess p;
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli"_s, QStringList{u"import-csv"_s, u"--root"_s, root, u"--json"_s} + args);
    if (!p.waitForFinished(60000))
        return -1;
    *summary = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The filed runners as the store holds them, one line each in race and number order:
// date course meeting day race | distance track | number frame place name odds popularity weight.
QStringList runners(const QString& root)
{
    QProcess p;
    p.start(u"sqlite3"_s, {u"-separator"_s, u" "_s, root + u"runs.sqlite"_s,
                           u"SELECT r.date, r.course, r.kai, r.nithi, r.race_no, '|', r.distance, r.track, '|', u.uma, u.frame, "
                           "u.place, u.horse_name, u.odds, u.popularity, u.weight FROM runs u JOIN races r USING(race_id) "
                           "ORDER BY r.date, r.course, r.race_no, u.uma"_s});
    if (!p.waitForFinished(30000))
        return {u"<no sqlite3>"_s};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList payouts(const QString& root)
{
    QProcess p;
    p.start(u"sqlite3"_s, {u"-separator"_s, u" "_s, root + u"runs.sqlite"_s,
                           u"SELECT race_id, pool, entry, first, second, yen FROM payouts ORDER BY 1, 2, 3"_s});
    if (!p.waitForFinished(30000))
        return {u"<no sqlite3>"_s};
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Every file of the tree but the store and the lock.
QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        if (rel.startsWith(u"runs.sqlite") || rel == u".turfscan.lock")
            continue;
        QFile f(path);
        out[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return out;
}

// A results table saved from a race page: the page's blanks inside the headers, a BOM, the ids of
// the site, and no date or race facts: those are in a races file keyed by race_id.
const char* const PageTable =
    "着 順,枠 番,馬 番,馬名,性齢,斤量,騎手,タイム,着差,単勝,人 気,馬体重,調教師,race_id,horse_id\n"
    "1,3,5,テストホース,牡3,56,武豊,1:34.5,,3.4,1,480(+2),[西]池江,202408050811,2021100001\n"
    "2,1,1,ミドリノカゼ,牝4,54,ルメール,1:34.7,1.1/2,5.0,2,452(-4),[東]堀,202408050811,2020100002\n"
    "3,2,3,サクラノユメ,牡5,57,▲山田,1:35.0,2,12.1,3,500(0),[東]加藤征,202408050811,2019100003\n";
const char* const RacesFile =
    "race_id,date,レース名,距離,芝・ダート,天候,馬場,競争条件\n"
    "202408050811,2024-11-03,テスト記念,1600,芝,晴,良,3歳以上オープン\n";

} // namespace

class TestCsvLayouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each layout files every runner of its rows with the values of its row; importing the same
    // files again changes nothing.
    void layoutsFileAsPublished_data()
    {
        QTest::addColumn<QStringList>("names");   // the files, in the order given
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("map");         // a map before the first file; empty: none
        QTest::addColumn<QStringList>("expected"); // runners()
        QTest::addColumn<QStringList>("pays");     // payouts()

        QTest::newRow("page table and races file")
            << QStringList{u"result.csv"_s, u"race.csv"_s} << QStringList{u8(PageTable), u8(RacesFile)} << QString()
            << QStringList{u"20241103 8 5 8 11 | 1600 17 | 1 1 2 ミドリノカゼ 50 2 540"_s,
                           u"20241103 8 5 8 11 | 1600 17 | 3 2 3 サクラノユメ 121 3 570"_s,
                           u"20241103 8 5 8 11 | 1600 17 | 5 3 1 テストホース 34 1 560"_s}
            << QStringList{};

        // A scraper's own names, places and popularity as 1.0, a trainer cell over two lines; the
        // map names the columns and gives the date the table lacks.
        QTest::newRow("scraper table with its map")
            << QStringList{u"derby.csv"_s}
            << QStringList{u"Rank,Umaban,HorseName,SexAge,Load,JockeyName,Time,Diff,Passage,Odds,Ninki,WeightInfo,TrainerName,race_id\n"
                           "1.0,13,テストドウ,牡3,57.0,武豊,2:21.9,,14-14,4.0,3.0,486(-2),[西]友道康夫,202205021211\n"
                           "2.0,18,テストイク,牡3,57.0,ルメール,2:21.9,クビ,16-16,4.6,2.0,496(+2),\"[東]\n木村哲也\",202205021211\n"_s}
            << u"HorseName = 馬名\nSexAge = 性齢\nLoad = 斤量\nJockeyName = 騎手\nNinki = 人気  # popularity\n"
               "WeightInfo = 馬体重\nTrainerName = 調教師\nPassage = 通過\n日付 := 2022-05-29\n"_s
            << QStringList{u"20220529 5 2 12 11 |   | 13  1 テストドウ 40 3 570"_s,
                           u"20220529 5 2 12 11 |   | 18  2 テストイク 46 2 570"_s}
            << QStringList{};

        // A table saved from one race's page: the date, racecourse and race number are constants;
        // the meeting and day are derived from the date.
        QTest::newRow("one race with three constants")
            << QStringList{u"page.csv"_s}
            << QStringList{u"着順,枠番,馬番,馬名,性齢,斤量,騎手,タイム,着差,単勝,人気,馬体重,調教師\n"
                           "1,2,2,ヒカリノツキ,牡4,58,川田,2:24.0,,2.2,1,500(+6),[西]中内田\n"
                           "2,1,1,ホシノユメ,牝3,54,戸崎圭,2:24.1,1/2,6.8,3,440(0),[東]国枝\n"_s}
            << u"日付 := 2024-11-03\n競馬場名 := 京都\nレース番号 := 11\n"_s
            << QStringList{u"20241103 8 1 1 11 |   | 1 1 2 ホシノユメ 68 3 540"_s,
                           u"20241103 8 1 1 11 |   | 2 2 1 ヒカリノツキ 22 1 580"_s}
            << QStringList{};

        // Three files a day, ids YYYYMMDD-CC-RR: results, final odds, payouts; one map for the three.
        // A local race (racecourse 45) is left out.
        QTest::newRow("three files a day with one map")
            << QStringList{u"race_results_20260607.csv"_s, u"final_odds_20260607.csv"_s, u"payouts_20260607.csv"_s}
            << QStringList{u"race_id,track_code,race_num,horse_num,horse_name,confirmed_order\n"
                           "20260607-05-01,05,1,1,アオイホシ,2\n20260607-05-01,05,1,2,ミドリカゼ,1\n"
                           "20260607-05-01,05,1,3,サクラユメ,取消\n20260607-45-01,45,1,1,チホウバ,1\n"_s,
                           u"race_id,horse_num,final_odds,final_popularity\n"
                           "20260607-05-01,1,2.5,1\n20260607-05-01,2,4.1,2\n20260607-05-01,3,---,\n"_s,
                           u"race_id,tan_horse_num1,tan_payout1,fuku_horse_num1,fuku_payout1,fuku_horse_num2,fuku_payout2,"
                           "fuku_horse_num3,fuku_payout3\n20260607-05-01,2,410,2,150,1,120,,\n"_s}
            << u"track_code = 競馬場コード\nrace_num = レース番号\nconfirmed_order = 着順\nfinal_odds = 単勝\n"
               "final_popularity = 人気\ntan_horse_num1 = 単勝1_馬番\ntan_payout1 = 単勝1_オッズ\n"
               "fuku_horse_num1 = 複勝1_馬番\nfuku_payout1 = 複勝1_オッズ\nfuku_horse_num2 = 複勝2_馬番\n"
               "fuku_payout2 = 複勝2_オッズ\nfuku_horse_num3 = 複勝3_馬番\nfuku_payout3 = 複勝3_オッズ\n"_s
            << QStringList{u"20260607 5 1 1 1 |   | 1  2 アオイホシ 25 1 "_s, u"20260607 5 1 1 1 |   | 2  1 ミドリカゼ 41 2 "_s,
                           u"20260607 5 1 1 1 |   | 3  0 サクラユメ   "_s}
            << QStringList{u"20260607-05-01 1 1 2 0 410"_s, u"20260607-05-01 2 1 2 0 150"_s, u"20260607-05-01 2 2 1 0 120"_s};

        // The public dataset's rows as often passed around: tab-separated, a BOM.
        QTest::newRow("tab-separated dataset")
            << QStringList{u"race_result.txt"_s}
            << QStringList{u"レースID\tレース日付\t競走条件\t芝・ダート区分\t距離(m)\t着順\t枠番\t馬番\t馬名\t性別\t馬齢\t斤量\t騎手\t単勝\t人気\n"
                           "202106030601\t2021-04-04\t3歳未勝利\tダート\t1800\t1\t6\t11\tユメノカゼ\t牡\t3\t56.0\t横山武史\t4.2\t2\n"
                           "202106030601\t2021-04-04\t3歳未勝利\tダート\t1800\t2\t1\t1\tアオノホシ\t牝\t3\t54.0\t戸崎圭太\t1.8\t1\n"_s}
            << QString()
            << QStringList{u"20210404 6 3 6 1 | 1800 24 | 1 1 2 アオノホシ 18 1 540"_s,
                           u"20210404 6 3 6 1 | 1800 24 | 11 6 1 ユメノカゼ 42 2 560"_s}
            << QStringList{};
    }
    void layoutsFileAsPublished()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        QFETCH(QString, map);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, pays);
        Files f;
        QStringList args;
        if (!map.isEmpty())
            args << u"--map"_s << f.write(u"layout.map"_s, map);
        for (int i = 0; i < names.size(); ++i)
            args << f.write(names[i], texts[i], i == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray());
        QJsonObject s;
        QString errors;
        QCOMPARE(importCsv(f.root(), args, &s, &errors), 0);
        QVERIFY2(s[u"error"].toString().isEmpty(), qPrintable(s[u"error"].toString()));
        QCOMPARE(s[u"days_new"].toInt(), 1);
        QCOMPARE(runners(f.root()), expected);
        QCOMPARE(payouts(f.root()), pays);
        // A root that was not there is laid out as init lays one out, and said so.
        QVERIFY(QFile::exists(f.root() + u"基準Ｔ.yes"_s));
        QVERIFY2(errors.contains(u"を作りました"), qPrintable(errors));

        const auto filed = tree(f.root());
        QCOMPARE(importCsv(f.root(), args, &s), 0);
        QCOMPARE(s[u"days_new"].toInt(), 0);
        QCOMPARE(s[u"days_rebuilt"].toInt(), 0);
        QCOMPARE(tree(f.root()), filed);
        QCOMPARE(runners(f.root()), expected);
    }

    // What cannot be filed is named by file, line and column, or by the map's line; nothing is
    // filed.
    void refusalsNameTheirPlace_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("races"); // a second races file (race2.csv); empty: none
        QTest::addColumn<bool>("withRaces"); // race.csv given
        QTest::addColumn<QString>("expected"); // the error or the first problem
        QTest::newRow("unknown field") << u"# fields\nRank = 着順\nRank2 = 順位\n"_s << QString() << true
                                       << u"layout.map:3: 順位 は取り込める列の名前ではありません"_s;
        QTest::newRow("source in no file") << u"Rank = 着順\n"_s << QString() << true
                                           << u"layout.map:1: 列 Rank はこの指定の後のどのファイルにもありません"_s;
        QTest::newRow("two lines for one field") << u"着 順 = 着順\n\n人 気 = rank\n"_s << QString() << true
                                                 << u"layout.map:3: rank は 1 行目でも指定しています"_s;
        QTest::newRow("no entry") << u"着 順 → 着順\n"_s << QString() << true << u"layout.map:1: "_s;
        QTest::newRow("bad constant") << u"日付 := 十一月三日\n"_s << QString() << false
                                      << u"result.csv:2: 日付 が読めません: \"十一月三日\" (layout.map:1 の値)"_s;
        QTest::newRow("conflicting distance") << QString()
                                              << u"race_id,距離\n202408050811,1800\n"_s << true
                                              << u"race2.csv:2:2: 距離 が \"1800\" ですが、race.csv:2:4 では \"1600\" です"_s;
        QTest::newRow("race with no date") << QString() << QString() << false
                                           << u"result.csv:2:14: レース 202408050811 の日付がわかりません"_s;
    }
    void refusalsNameTheirPlace()
    {
        QFETCH(QString, map);
        QFETCH(QString, races);
        QFETCH(bool, withRaces);
        QFETCH(QString, expected);
        Files f;
        QDir().mkpath(f.root() + u"lzh"_s);
        QStringList args;
        if (!map.isEmpty())
            args << u"--map"_s << f.write(u"layout.map"_s, map);
        args << f.write(u"result.csv"_s, u8(PageTable));
        if (withRaces)
            args << f.write(u"race.csv"_s, u8(RacesFile));
        if (!races.isEmpty())
            args << f.write(u"race2.csv"_s, races);
        QJsonObject s;
        QString errors;
        QCOMPARE(importCsv(f.root(), args, &s, &errors), 1);
        const QString said = errors + s[u"error"].toString() + s[u"problems"].toVariant().toStringList().join(u'\n');
        QVERIFY2(said.contains(expected), qPrintable(said));
        QCOMPARE(tree(f.root()), (QMap<QString, QByteArray>{}));
    }

    // Final odds imported after the results keep the horses: an odds row names no horse, and the
    // runner it joins stays filed under its own (its past runs with it).
    void laterOddsKeepTheHorse()
    {
        Files f;
        QJsonObject s;
        QCOMPARE(importCsv(f.root(), {u"--map"_s, f.write(u"r.map"_s, u"track_code = 競馬場コード\nrace_num = レース番号\n"_s),
                                      f.write(u"results.csv"_s, u"race_id,track_code,race_num,horse_num,horse_name,着順\n"
                                                                "20260607-05-01,05,1,1,アオイホシ,2\n20260607-05-01,05,1,2,ミドリカゼ,1\n"_s)},
                           &s),
                 0);
        QCOMPARE(importCsv(f.root(), {f.write(u"odds.csv"_s, u"race_id,馬番,単勝,人気\n20260607-05-01,1,2.5,1\n20260607-05-01,2,4.1,2\n"_s)}, &s), 0);
        QCOMPARE(s[u"days_rebuilt"].toInt(), 1);
        QProcess p;
        p.start(u"sqlite3"_s, {u"-separator"_s, u" "_s, f.root() + u"runs.sqlite"_s, u"SELECT uma, horse_key, odds FROM runs ORDER BY uma"_s});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"1 name:アオイホシ| 25"_s, u"2 name:ミドリカゼ| 41"_s}));
    }

    // The preview completes races from what earlier imports filed, as the import does: a table
    // whose races file came in an earlier import previews without problems.
    void previewReadsTheStore()
    {
        Files f;
        QJsonObject s;
        QCOMPARE(importCsv(f.root(), {f.write(u"race.csv"_s, u8(RacesFile)), f.write(u"result.csv"_s, u8(PageTable))}, &s), 0);
        root::set(f.root());
        const csvin::Preview p = csvin::preview({f.dir.path() + u"/result.csv"_s});
        QVERIFY2(p.problems.isEmpty(), qPrintable(p.problems.join(u'\n')));
        QCOMPARE(p.races, 1);
        QCOMPARE(p.firstDate, 20241103);
        QVERIFY(!QFile::exists(f.root() + u"runs.sqlite-journal"_s));
    }

    // A map after the last file applies to none: refused before anything is read.
    void mapWithoutFiles()
    {
        Files f;
        QJsonObject s;
        QString errors;
        const QString result = f.write(u"result.csv"_s, u8(PageTable));
        QCOMPARE(importCsv(f.root(), {result, u"--map"_s, f.write(u"late.map"_s, u"Rank = 着順\n"_s)}, &s, &errors), 2);
        QVERIFY2(errors.contains(u"late.map: この --map の後に取り込むﾌｧｲﾙがありません"), qPrintable(errors));
        QVERIFY(!QFileInfo::exists(f.root())); // not even laid out
    }

    // Several columns for one field in a row: equal or empty is fine, different values name both.
    void severalColumnsForOneField()
    {
        Files f;
        const QString header = u"race_id,date,馬番,horse_num,馬名,着順,rank,単勝\n"_s;
        QJsonObject s;
        QCOMPARE(importCsv(f.root(), {f.write(u"a.csv"_s, header + u"202405010101,2024-01-27,1,1,アオイ,1,,2.0\n"_s)}, &s), 0);
        QCOMPARE(runners(f.root()), QStringList{u"20240127 5 1 1 1 |   | 1  1 アオイ 20  "_s});
        QCOMPARE(importCsv(f.root(), {f.write(u"b.csv"_s, header + u"202405010101,2024-01-27,1,1,アオイ,1,2,2.0\n"_s)}, &s), 1);
        QCOMPARE(s[u"problems"].toArray().first().toString(),
                 u"b.csv:2:7: 列 7 の \"2\" と列 6 の \"1\" が違います (同じ 着順 の列です)"_s);
    }

    // Meeting and day numbers from dates: checked against the 2024 calendar of 東京, and kept for
    // the days filed when later weeks are imported.
    void derivedMeetings()
    {
        // 東京 2024: 1回 8 days from 27 January; 2回 12 days from 20 April; 3回 8 days from 1 June;
        // 4回 from 5 October with Monday 14 October; 5回 from 2 November. The rule starts a new
        // meeting after a gap of more than 7 days or after four weekends: 1回 and the autumn's two
        // meetings come out as they are; the 12 days of 2回 as 8 and a meeting from 18 May, so that
        // the numbers from there on are one higher than the official ones.
        const std::vector<int> dates = {20240127, 20240128, 20240203, 20240204, 20240210, 20240211, 20240217, 20240218,
                                        20240420, 20240421, 20240427, 20240428, 20240504, 20240505, 20240511, 20240512,
                                        20240518, 20240519, 20240525, 20240526, 20240601, 20240602, 20240608, 20240609,
                                        20240615, 20240616, 20240622, 20240623,
                                        20241005, 20241006, 20241013, 20241014, 20241019, 20241020, 20241026, 20241027,
                                        20241102, 20241103};
        const auto n = csvin::deriveMeetings({}, dates);
        QCOMPARE(n.size(), dates.size());
        const auto at = [&](int d) { return n.at(d); };
        QCOMPARE(at(20240127), csvin::MeetingDay(1, 1));
        QCOMPARE(at(20240218), csvin::MeetingDay(1, 8));
        QCOMPARE(at(20240420), csvin::MeetingDay(2, 1));
        QCOMPARE(at(20240512), csvin::MeetingDay(2, 8));
        QCOMPARE(at(20240518), csvin::MeetingDay(3, 1));
        QCOMPARE(at(20240601), csvin::MeetingDay(3, 5)); // six days after 26 May: the same meeting
        QCOMPARE(at(20240615), csvin::MeetingDay(4, 1));
        QCOMPARE(at(20241005), csvin::MeetingDay(5, 1));
        QCOMPARE(at(20241014), csvin::MeetingDay(5, 4)); // the holiday Monday is of its weekend
        QCOMPARE(at(20241027), csvin::MeetingDay(5, 8));
        QCOMPARE(at(20241102), csvin::MeetingDay(6, 1)); // six days after, but a fifth weekend

        // Later weeks do not change the days before them; an earlier day that would take the
        // numbers of a filed one gets none.
        std::map<int, csvin::MeetingDay> known;
        for (int d : {20240127, 20240128, 20240203})
            known[d] = n.at(d);
        QCOMPARE(csvin::deriveMeetings(known, {20240204, 20240210}),
                 (std::map<int, csvin::MeetingDay>{{20240204, {1, 4}}, {20240210, {1, 5}}}));
        QVERIFY(csvin::deriveMeetings({{20240420, {2, 1}}}, {20240127}).size() == 1);
        QVERIFY(csvin::deriveMeetings({{20240127, {1, 1}}}, {20240120}).empty());

        // Through the import: a week, then the next; the first week's files stay as filed.
        Files f;
        const QString header = u"race_id,horse_num,horse_name,rank\n"_s;
        QJsonObject s;
        QCOMPARE(importCsv(f.root(), {f.write(u"w1.csv"_s, header + u"20260606-05-01,1,アオイ,1\n20260607-05-01,1,アオイ,2\n"_s)}, &s), 0);
        QCOMPARE(s[u"derived_meetings"].toArray().size(), 2);
        QCOMPARE(s[u"derived_meetings"].toArray()[1].toObject(),
                 (QJsonObject{{u"date"_s, u"2026-06-07"_s}, {u"racecourse"_s, u"東京"_s}, {u"meeting"_s, 1}, {u"day"_s, 2}}));
        const auto week1 = tree(f.root());
        QCOMPARE(importCsv(f.root(), {f.write(u"w2.csv"_s, header + u"20260613-05-01,1,アオイ,3\n"_s)}, &s), 0);
        QCOMPARE(s[u"derived_meetings"].toArray()[0].toObject()[u"day"_s].toInt(), 3);
        for (const QString& name : {u"開催場/東京/1/26東京11.dat"_s, u"開催場/東京/1/26東京12.dat"_s})
            QCOMPARE(tree(f.root())[name], week1[name]);
        QVERIFY(tree(f.root()).contains(u"開催場/東京/1/26東京13.dat"_s));
        QCOMPARE(runners(f.root()).size(), 3);
    }

    // Races of racecourses other than JRA's ten are left out with a count, never refusing the file.
    void otherRacecoursesAreLeftOut()
    {
        Files f;
        QJsonObject s;
        QCOMPARE(importCsv(f.root(), {f.write(u"mixed.csv"_s, u"race_id,date,horse_num,horse_name,rank\n"
                                                               "202105010101,2021-01-30,1,アオイ,1\n202145010101,2021-01-30,1,カワサキ,1\n"
                                                               "2021A6010101,2021-01-30,1,カイガイ,1\n"_s)}, &s), 0);
        QCOMPARE(s[u"foreign_rows"].toInt(), 2);
        QCOMPARE(s[u"problems"].toArray().last().toString(), u"JRA 以外の競馬場のレースの行 2 を除きました (競馬場 45, A6)"_s);
        QCOMPARE(runners(f.root()).size(), 1);
    }

    // A map read back from its own text is the same map; a window's choices are checked as a text is.
    void mapText()
    {
        QString why;
        const auto m = csvin::ColumnMap::parse(u"m"_s, "\xEF\xBB\xBF# a map\nRank = 着順\n日付 := 2024-11-03 # the day\n", &why);
        QVERIFY2(m, qPrintable(why));
        QCOMPARE(m->entries().size(), std::size_t(2));
        QCOMPARE(m->entries()[1].value, u"2024-11-03"_s);
        const auto again = csvin::ColumnMap::parse(u"m"_s, m->text(), &why);
        QVERIFY(again);
        QCOMPARE(again->text(), m->text());
        QVERIFY(!csvin::ColumnMap::of({{0, u"Rank"_s, u"着順"_s, {}}, {0, {}, u"rank"_s, u"1"_s}}, &why));
        QVERIFY2(why.contains(u"rank"), qPrintable(why));
    }
};

QTEST_MAIN(TestCsvLayouts)
#include "tst_csvlayouts.moc"
