// Values as real result tables write them, filed as each row says: scratched runners as runners
// without a place, days 10 and later read back as their numbers, and what the rows do not give left
// as none. The fixture rows are written by hand in the forms of real files.
#include "analysis/raceview.h"
#include "analysis/ui/form5.h"
#include "datastore/codetables.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "support/fixtureroot.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ts;

namespace {

// turfscan-cli ARGS; its standard output.
QByteArray cli(const QStringList& args, int* status)
{
    QProcess p;
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
    if (!p.waitForFinished(120000)) {
        *status = -1;
        return {};
    }
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

QJsonObject importCsv(const QString& root, const QStringList& files)
{
    int status = 0;
    const QJsonObject s = QJsonDocument::fromJson(cli(QStringList{u"import-csv"_s, u"--root"_s, root, u"--json"_s} + files, &status)).object();
    return status == 0 ? s : QJsonObject{{u"failed"_s, s}};
}

QString writeUtf8(const QString& path, const QStringList& lines)
{
    fixture::writeBytes(path, (lines.join(u"\r\n") + u"\r\n").toUtf8());
    return path;
}

// One race at 中山 on the 11th and one on the 12th day of its meeting, in the form of a scraped
// results table: places as the page gives them, 取消 and 除外 with 計不, odds "---" and no
// popularity, a runner whose place the scraper dropped (no place, no time).
const QStringList Results = {
    u"race_id,日付,レース名,競走条件,芝・ダート区分,距離(m),着順,枠番,馬番,馬名,性齢,斤量,騎手,タイム,単勝,人気,馬体重,調教師,horse_id"_s,
    u"202206011101,2022-03-12,テスト特別,4歳以上1勝クラス,芝,1600,1,1,1,アオイホシ,牡4,56.0,武士沢友,1:34.5,2.1,1,480(+2),石栗龍彦,2018100001"_s,
    u"202206011101,2022-03-12,テスト特別,4歳以上1勝クラス,芝,1600,中,2,2,ミドリカゼ,牝4,54.0,▲山田敬,,12.3,4,462(-4),[西]茶木太樹,2018100002"_s,
    u"202206011101,2022-03-12,テスト特別,4歳以上1勝クラス,芝,1600,取,3,3,サクラユメ,牡5,57.0,Ｍ．デム,,---,,計不,尾関知人,2017100003"_s,
    u"202206011101,2022-03-12,テスト特別,4歳以上1勝クラス,芝,1600,除,4,4,ヒカリツキ,牝4,54.0,戸崎圭太,,---,0,計不,茶木太樹,2018100004"_s,
    u"202206011101,2022-03-12,テスト特別,4歳以上1勝クラス,芝,1600,,5,5,カゼアオイ,牡4,56.0,田辺裕信,,---,,,石栗龍彦,2018100005"_s,
    u"202206011101,2022-03-12,テスト特別,4歳以上1勝クラス,芝,1600,2,6,6,ホシミドリ,牡4,56.0,横山武史,1:34.7,5.4,2,500(0),尾関知人,2018100006"_s,
    u"202206011201,2022-03-13,テスト賞,4歳以上1勝クラス,芝,1600,1,1,1,ミドリカゼ,牝4,54.0,戸崎圭太,1:35.0,3.0,1,460(-2),[西]茶木太樹,2018100002"_s,
    u"202206011201,2022-03-13,テスト賞,4歳以上1勝クラス,芝,1600,2,2,2,アオイホシ,牡4,56.0,武士沢友,1:35.2,2.0,2,482(+2),石栗龍彦,2018100001"_s,
    u"202206011201,2022-03-13,テスト賞,4歳以上1勝クラス,芝,1600,3,3,3,ホシミドリ,牡4,56.0,横山武史,1:35.3,6.0,3,500(0),尾関知人,2018100006"_s,
    u"202206011201,2022-03-13,テスト賞,4歳以上1勝クラス,芝,1600,4,4,4,カゼアオイ,牡4,56.0,田辺裕信,1:35.9,9.9,4,470,石栗龍彦,2018100005"_s,
    u"202206011201,2022-03-13,テスト賞,4歳以上1勝クラス,芝,1600,5,5,5,ヒカリツキ,牝4,54.0,▲山田敬,1:36.0,20.0,5,450,茶木太樹,2018100004"_s,
};

struct Opened {
    FileTable files;
    bool ok = false;
    Opened(const QString& root, const QString& folder, const QString& card)
    {
        root::set(root);
        ok = openday::openReferenceFiles(files) == openday::ReferenceResult::Opened
          && openday::openDay(files, root + folder, card) == openday::DayResult::Opened;
    }
    ~Opened() { files.closeAll(); }
};

// The filed tree without the store and the lock.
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
        f.open(QIODevice::ReadOnly);
        out[rel] = f.readAll();
    }
    return out;
}

} // namespace

class TestRealForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 取消, 除外, 中止 and a dropped place are runners: filed with their frame, number, name, jockey
    // and weight, without a place; no row is refused for 計不, "---" or a popularity of 0.
    void scratchedRunnersAreRunners()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        const QJsonObject s = importCsv(root.path(), {writeUtf8(root.filePath(u"race_result.csv"_s), Results)});
        QVERIFY2(!s.contains(u"failed"), QJsonDocument(s).toJson().constData());
        QCOMPARE(s[u"rows_skipped"].toInt(), 0);
        QCOMPARE(s[u"problems"].toArray().size(), 0);

        Opened day(root.path(), u"開催場/中山/1/"_s, u"22中山1B.dat"_s);
        QVERIFY(day.ok);
        const RaceView v = loadRace(day.files, 1);
        QCOMPARE(v.runners, 6);
        const char* const names[] = {"アオイホシ", "ミドリカゼ", "サクラユメ", "ヒカリツキ", "カゼアオイ", "ホシミドリ"};
        for (int n = 1; n <= 6; ++n) {
            QCOMPARE(v.at(n).bamei.trimmed(), u8(names[n - 1]));
            QVERIFY(!v.at(n).kishu.trimmed().isEmpty());
            QCOMPARE(v.at(n).waku, n);
        }
        QCOMPARE(v.at(3).seki, u"57.0"_s);
        // Result lines: the places of 1 and 6, none (00) for the others, their frames kept.
        const RecordFile& res = day.files.at(ResultsFileNo);
        const int places[] = {1, 0, 0, 0, 0, 2};
        for (int n = 1; n <= 6; ++n) {
            const results::ResultLine l = results::readLine(res, 1, n);
            QCOMPARE(l.place.value.value_or(-1), places[n - 1]);
            QCOMPARE(l.frame.value.value_or(-1), n);
        }
        QCOMPARE(results::readLine(res, 1, 3).bodyWeight.value.value_or(0), 0);
        QCOMPARE(results::readLine(res, 1, 2).bodyWeight.value.value_or(0), 462);

        // The export writes every runner of the race, named, the scratched ones without a place.
        QTemporaryDir out;
        int status = 0;
        cli({u"export-csv"_s, u"--root"_s, root.path(), u"--out"_s, out.path()}, &status);
        QCOMPARE(status, 0);
        QFile f(out.path() + u"/results.csv"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        const QStringList header = lines.first().split(u',');
        const qsizetype id = header.indexOf(u"レースID"_s), place = header.indexOf(u"着順"_s), name = header.indexOf(u"馬名"_s),
                        frame = header.indexOf(u"枠番"_s);
        QStringList rows;
        for (const QString& line : lines.mid(1)) {
            const QStringList c = line.split(u',');
            if (c[id] == u"202206011101")
                rows << c[place] + u'/' + c[frame] + u'/' + c[name];
        }
        QCOMPARE(rows, (QStringList{u"1/1/アオイホシ"_s, u"/2/ミドリカゼ"_s, u"/3/サクラユメ"_s, u"/4/ヒカリツキ"_s,
                                    u"/5/カゼアオイ"_s, u"2/6/ホシミドリ"_s}));
    }

    // Names as real files write them (no blank between family and given name, jockeys cut by the
    // site) are shown whole; the affiliation is what any row says of the person (a prefix, the
    // affiliation column), and "－" where none does, never 招.
    void peopleAsFilesNameThem()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        QStringList rows = Results;
        // A file of the public dataset's form: the trainer's affiliation in a column of its own.
        const QStringList dataset = {
            u"race_id,日付,競走条件,芝・ダート区分,距離(m),着順,枠番,馬番,馬名,性齢,斤量,騎手,調教師,東西・外国・地方区分,タイム"_s,
            u"202206011202,2022-03-13,4歳以上2勝クラス,ダート,1800,1,1,1,ユメサクラ,牡4,57.0,戸崎圭太,尾関知人,東,1:52.0"_s,
            u"202206011202,2022-03-13,4歳以上2勝クラス,ダート,1800,2,2,2,ツキヒカリ,牝4,55.0,田辺裕信,外国人調教,外,1:52.3"_s,
        };
        const QJsonObject s = importCsv(root.path(), {writeUtf8(root.filePath(u"a.csv"_s), rows),
                                                      writeUtf8(root.filePath(u"b.csv"_s), dataset)});
        QVERIFY2(!s.contains(u"failed"), QJsonDocument(s).toJson().constData());

        Opened day(root.path(), u"開催場/中山/1/"_s, u"22中山1B.dat"_s);
        QVERIFY(day.ok);
        const RaceView v = loadRace(day.files, 1);
        struct Expected {
            int runner;
            const char *jockey, *trainer, *affiliation;
        };
        const Expected expected[] = {
            {1, "武士沢友", "石栗龍彦", "－"}, // no row gives 石栗's affiliation
            {2, "山田敬", "茶木太樹", "西"},   // [西] on this row
            {3, "Ｍ．デム", "尾関知人", "東"}, // 東 in the dataset's column, on another day
            {4, "戸崎圭太", "茶木太樹", "西"}, // no prefix here: known from the other rows
        };
        for (const Expected& e : expected) {
            QCOMPARE(v.at(e.runner).kishu.trimmed(), u8(e.jockey));
            QCOMPARE(v.at(e.runner).choukyoushi.trimmed(), u8(e.trainer));
            QCOMPARE(v.at(e.runner).shozoku, u8(e.affiliation));
        }

        Form5 w(day.files);
        w.fill(v, 1, true);
        QCOMPARE(w.NameX->text().trimmed(), u8("石栗龍彦"));
        QCOMPARE(w.TouzaiX->text(), u8("－"));
        w.fill(v, 2, true);
        QCOMPARE(w.NameX->text().trimmed(), u8("茶木太樹"));
        QCOMPARE(w.TouzaiX->text(), u8("関西"));
        w.fill(v, 1, false);
        QCOMPARE(w.NameX->text().trimmed(), u8("武士沢友"));
        QCOMPARE(w.TouzaiX->text(), u8("－"));
        {
            Opened other(root.path(), u"開催場/中山/1/"_s, u"22中山1C.dat"_s);
            QVERIFY(other.ok);
            const RaceView o = loadRace(other.files, 2);
            QCOMPARE(o.at(2).choukyoushi.trimmed(), u8("外国人調教"));
            QCOMPARE(o.at(2).shozoku, u8("招"));
        }

        // The export writes the prefix it knows and the name whole; its re-import files the same people.
        QTemporaryDir out;
        int status = 0;
        cli({u"export-csv"_s, u"--root"_s, root.path(), u"--out"_s, out.path()}, &status);
        QCOMPARE(status, 0);
        QFile f(out.path() + u"/results.csv"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(u",石栗龍彦,"_s));
        QVERIFY(text.contains(u",[西]茶木太樹,"_s));
        QVERIFY(text.contains(u",[東]尾関知人,"_s));
        QVERIFY(!text.contains(u"[外]石栗"_s));
        fixture::FixtureRoot again;
        QVERIFY(!importCsv(again.path(), {out.path() + u"/results.csv"_s}).contains(u"failed"));
        QCOMPARE(tree(again.path()).value(u"chou.dat"_s), tree(root.path()).value(u"chou.dat"_s));
    }

    // A results table without the race's facts (no condition, surface or distance): the card holds
    // none of them, the board shows nothing there and says why there are no run scores.
    void factsNotGivenAreNone()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        const QStringList bare = {
            u"race_id,日付,着順,枠番,馬番,馬名,性齢,斤量,騎手,タイム,調教師"_s,
            u"202205020801,2022-05-01,1,1,1,アオイホシ,牡4,56,戸崎圭太,1:34.5,尾関知人"_s,
            u"202205020801,2022-05-01,2,2,2,ミドリカゼ,牝4,54,田辺裕信,1:34.7,尾関知人"_s,
        };
        QVERIFY(!importCsv(root.path(), {writeUtf8(root.filePath(u"bare.csv"_s), bare)}).contains(u"failed"));
        QFile card(root.filePath(u"開催場/東京/2/22東京28.dat"_s));
        QVERIFY(card.open(QIODevice::ReadOnly));
        const QByteArray r1 = card.read(584);
        QCOMPARE(r1.mid(80, 2), QByteArray("  "));  // category
        QCOMPARE(r1.mid(89, 3), QByteArray("   ")); // class
        QCOMPARE(r1.mid(98, 4), QByteArray("    ")); // distance
        QCOMPARE(r1.mid(102, 2), QByteArray("  ")); // track

        Opened day(root.path(), u"開催場/東京/2/"_s, u"22東京28.dat"_s);
        QVERIFY(day.ok);
        const RaceView v = loadRace(day.files, 1);
        QCOMPARE(v.shubethu, QString());
        QCOMPARE(v.jouken, QString());
        QCOMPARE(v.trackKyori, QString());
        QCOMPARE(v.notice, u"距離・コースがないので指数を出せません"_s);
        // A past run without a surface is not a steeplechase.
        QCOMPARE(pastRunTrackText(u"  "_s), QString());
        QCOMPARE(horseClassText(u"005"_s, u"  "_s, 20220501), horseClassText(u"005"_s, u"11"_s, 20220501));
        QCOMPARE(pastRunTrackText(u"51"_s), u"障害"_s);
    }

    // Classes of every era: a name the date's bands give is filed as that band's code, an older or
    // finer one by its amount; both read back under their own names and count in their band.
    void classesOfEveryEra()
    {
        struct Case {
            const char* condition;
            const char* date;
            const char* code;  // as filed
            const char* board; // the board's class text
            const char* band;  // the code the prediction and the backtest count it as
        };
        const Case cases[] = {
            {"4歳以上300万下", "1986-06-01", "803", "300万以下", "005"},
            {"4歳以上500万下", "1986-06-08", "805", "500万以下", "005"}, // the table names 400万 then
            {"4歳以上400万下", "1987-06-07", "005", "400万以下", "005"},
            {"4歳以上900万下", "1987-06-14", "009", "900万以下", "009"},
            {"5歳以上1300万下", "1983-06-05", "015", "1300万以下", "015"},
            {"4歳以上700万下", "1982-06-06", "807", "700万以下", "009"},
            {"5歳以上1800万下", "1981-06-07", "818", "1800万以下", "015"},
            {"3歳以上2勝クラス", "2022-06-05", "009", "2勝クラス", "009"},
        };
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        QStringList rows = {u"日付,競馬場名,開催回数,開催日数,レース番号,競走条件,芝・ダート区分,距離(m),着順,馬番,馬名,性齢,斤量,騎手,タイム"_s};
        int n = 0;
        for (const Case& c : cases)
            rows << u"%1,東京,3,%2,1,%3,芝,1600,1,1,テストウマ%2,牡4,56,戸崎圭太,1:35.0"_s.arg(u8(c.date)).arg(++n).arg(u8(c.condition));
        QVERIFY(!importCsv(root.path(), {writeUtf8(root.filePath(u"c.csv"_s), rows)}).contains(u"failed"));
        n = 0;
        for (const Case& c : cases) {
            const QString yy = u8(c.date).mid(2, 2);
            const QString card = yy + u"東京3" + QString::number(++n) + u".dat";
            Opened day(root.path(), u"開催場/東京/3/"_s, card);
            QVERIFY2(day.ok, qPrintable(card));
            const card::RaceHeader h = card::readHeader(day.files.at(CardFileNo), 1);
            QCOMPARE(h.classCode, u8(c.code));
            QCOMPARE(loadRace(day.files, 1).jouken, u8(c.board));
            QCOMPARE(bandCode(h.classCode), u8(c.band));
        }
        // The export words each as the row did; its re-import files the same codes.
        QTemporaryDir out;
        int status = 0;
        cli({u"export-csv"_s, u"--root"_s, root.path(), u"--out"_s, out.path()}, &status);
        QCOMPARE(status, 0);
        QFile f(out.path() + u"/results.csv"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const Case& c : cases)
            QVERIFY2(text.contains(u',' + u8(c.condition) + u','), c.condition);
    }

    // One horse across sources: rows with horse_id and rows without, whose name and birth year agree,
    // are one horse whichever comes first; a name and year two ids share is reported and kept apart.
    void oneHorseAcrossSources_data()
    {
        QTest::addColumn<bool>("namesFirst");
        QTest::newRow("names, then ids") << true;
        QTest::newRow("ids, then names") << false;
    }
    void oneHorseAcrossSources()
    {
        QFETCH(bool, namesFirst);
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        const QStringList withIds = {
            u"race_id,日付,競走条件,芝・ダート区分,距離(m),着順,馬番,馬名,性齢,斤量,騎手,タイム,horse_id"_s,
            u"202205010101,2022-04-24,4歳以上1勝クラス,芝,1600,1,1,ワイドアウェイク,牝4,54,戸崎圭太,1:34.0,2018104571"_s,
            u"202205010101,2022-04-24,4歳以上1勝クラス,芝,1600,2,2,ダブルネーム,牡4,56,田辺裕信,1:34.2,2018100001"_s,
            u"202205010102,2022-04-24,4歳以上1勝クラス,芝,1600,1,1,ダブルネーム,牡4,56,田辺裕信,1:34.5,2018100002"_s,
        };
        const QStringList byName = {
            u"race_id,日付,競走条件,芝・ダート区分,距離(m),着順,馬番,馬名,性齢,斤量,騎手,タイム"_s,
            u"202405010101,2024-04-27,4歳以上2勝クラス,芝,1600,1,1,ワイドアウェイク,牝6,55,戸崎圭太,1:33.8"_s,
            u"202405010101,2024-04-27,4歳以上2勝クラス,芝,1600,2,2,ダブルネーム,牡6,57,田辺裕信,1:34.0"_s,
        };
        const QString names = writeUtf8(root.filePath(u"names.csv"_s), byName);
        const QString ids = writeUtf8(root.filePath(u"ids.csv"_s), withIds);
        QVERIFY(!importCsv(root.path(), {namesFirst ? names : ids}).contains(u"failed"));
        const QJsonObject s = importCsv(root.path(), {namesFirst ? ids : names});
        QVERIFY(!s.contains(u"failed"));
        if (namesFirst)
            QCOMPARE(s[u"days_rebuilt"].toInt(), 1); // the 2024 day gains her 2022 run
        const QJsonArray problems = s[u"problems"].toArray();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].toString().contains(u"ダブルネーム (2018 年生)"_s) && problems[0].toString().contains(u"2018100001, 2018100002"_s),
                 qPrintable(problems[0].toString()));

        QFile horses(root.filePath(u"開催場/東京/1/24東京11.ddt"_s));
        QVERIFY(horses.open(QIODevice::ReadOnly));
        const QByteArray all = horses.readAll();
        const QByteArray mare = all.left(1825), other = all.mid(1825, 1825);
        QCOMPARE(mare.mid(637, 4), QByteArray("0522")); // her last run: 東京 in 2022
        QCOMPARE(mare.mid(637 + 17, 4), QByteArray("1600"));
        QCOMPARE(other.mid(637, 4), QByteArray("    ")); // two horses of that name and year: none
        // The same files again change nothing.
        const QJsonObject again = importCsv(root.path(), {names});
        QCOMPARE(again[u"days_rebuilt"].toInt(), 0);
        QCOMPARE(again[u"days_new"].toInt(), 0);
    }

    // Every pool of today: the payouts of ワイド, 馬単, 3連複 and 3連単 kept in the run store settle bets of
    // those kinds; the ledger names them, own import takes them, and a race without them stays open.
    void everyPoolSettles()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        const QStringList payouts = {
            u"レースID,券種,組番,払戻金"_s,
            u"202206011201,単勝,1,300"_s,
            u"202206011201,複勝,1,110"_s,
            u"202206011201,馬連,1-2,450"_s,
            u"202206011201,ワイド,1-2,200"_s,
            u"202206011201,ワイド,1-3,310"_s,
            u"202206011201,ワイド,2-3,400"_s,
            u"202206011201,馬単,1→2,700"_s,
            u"202206011201,3連複,1-2-3,900"_s,
            u"202206011201,3連単,1-2-3,3450"_s,
            u"202206011101,単勝,1,210"_s,
        };
        QVERIFY(!importCsv(root.path(), {writeUtf8(root.filePath(u"r.csv"_s), Results),
                                         writeUtf8(root.filePath(u"p.csv"_s), payouts)}).contains(u"failed"));
        // The day file keeps the four pools of its format.
        QFile sei(root.filePath(u"成績/22中山1C.sei"_s));
        QVERIFY(sei.open(QIODevice::ReadOnly));
        QCOMPARE(sei.read(1323).mid(274, 12), QByteArray("0102     450"));

        const QString day = u"22中山1C.dat"_s;
        const QJsonArray bets = {
            QJsonObject{{u"day"_s, day}, {u"race"_s, 1}, {u"ticket"_s, u"3連単"_s}, {u"numbers"_s, u"1-2-3"_s}, {u"stake"_s, 200}},
            QJsonObject{{u"day"_s, day}, {u"race"_s, 1}, {u"ticket"_s, u"3連単"_s}, {u"numbers"_s, u"2-1-3"_s}, {u"stake"_s, 100}},
            QJsonObject{{u"day"_s, day}, {u"race"_s, 1}, {u"ticket"_s, u"3連複"_s}, {u"numbers"_s, u"3-2-1"_s}, {u"stake"_s, 100}},
            QJsonObject{{u"day"_s, day}, {u"race"_s, 1}, {u"ticket"_s, u"馬単"_s}, {u"numbers"_s, u"2-1"_s}, {u"stake"_s, 100}},
            QJsonObject{{u"day"_s, day}, {u"race"_s, 1}, {u"ticket"_s, u"ワイド"_s}, {u"numbers"_s, u"3-1"_s}, {u"stake"_s, 100}},
            QJsonObject{{u"day"_s, u"22中山1B.dat"_s}, {u"race"_s, 1}, {u"ticket"_s, u"3連単"_s}, {u"numbers"_s, u"1-6-2"_s}, {u"stake"_s, 100}},
        };
        const QString file = root.filePath(u"own.json"_s);
        fixture::writeBytes(file, QJsonDocument(QJsonObject{{u"version"_s, 1}, {u"bets"_s, bets}}).toJson());
        int status = 0;
        cli({u"own"_s, u"import"_s, file, u"--root"_s, root.path()}, &status);
        QCOMPARE(status, 0);
        const QJsonObject ledger = QJsonDocument::fromJson(cli({u"bets"_s, u"--root"_s, root.path(), u"--json"_s}, &status)).object();
        QCOMPARE(status, 0);
        struct Expected {
            const char *ticket, *numbers;
            bool settled, hit;
            int payout;
        };
        const Expected expected[] = {
            {"3連単", "1-2-3", true, true, 6900}, {"3連単", "2-1-3", true, false, 0}, {"3連複", "1-2-3", true, true, 900},
            {"馬単", "2-1", true, false, 0},      {"ワイド", "1-3", true, true, 310}, {"3連単", "1-6-2", false, false, 0},
        };
        QMap<QString, QJsonObject> byBet;
        for (const QJsonValue& b : ledger[u"bets"_s].toArray())
            byBet.insert(b[u"day"_s].toString() + b[u"ticket"_s].toString() + b[u"numbers"_s].toString(), b.toObject());
        QCOMPARE(byBet.size(), 6);
        for (const Expected& e : expected) {
            const QString key = (e.settled || QByteArray(e.numbers) != "1-6-2" ? day : u"22中山1B.dat"_s) + u8(e.ticket) + u8(e.numbers);
            QVERIFY2(byBet.contains(key), qPrintable(key));
            const QJsonObject b = byBet[key];
            QCOMPARE(b[u"settled"_s].toBool(), e.settled);
            QCOMPARE(b[u"hit"_s].toBool(), e.hit);
            QCOMPARE(b[u"payout"_s].toInt(), e.payout);
        }
    }

    // A payouts row of a race no results row gives is named by its file, line and column; with both
    // streams in one file, the tool's lines stay whole.
    void payoutWithoutResultIsNamed()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        const QString results = writeUtf8(root.filePath(u"r.csv"_s), Results);
        const QString pays = writeUtf8(root.filePath(u"p.csv"_s), {u"券種,組番,払戻金,レースID"_s, u"単勝,1,300,202206011201"_s,
                                                                    u"単勝,3,990,202206011209"_s});
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"import-csv"_s, u"--root"_s, root.path(), u"--skip-bad-rows"_s, results, pays});
        QVERIFY(p.waitForFinished(120000));
        const QStringList lines = QString::fromUtf8(p.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(u"p.csv:3:4: レース 202206011209 の成績の行がありません (払戻だけでは取り込めません)"_s),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.last().startsWith(u"新しい日 2、"_s), qPrintable(lines.last()));
    }

    // Days 11 and 12 keep one character in the files ("B", "C") and read back as 11 and 12 on the
    // board, in the command-line tool, and through an export and its re-import.
    void daysTenAndLaterReadAsNumbers()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        QVERIFY(!importCsv(root.path(), {writeUtf8(root.filePath(u"r.csv"_s), Results)}).contains(u"failed"));
        QVERIFY(QFile::exists(root.filePath(u"開催場/中山/1/22中山1C.dat"_s)));
        {
            Opened day(root.path(), u"開催場/中山/1/"_s, u"22中山1C.dat"_s);
            QVERIFY(day.ok);
            const RaceView v = loadRace(day.files, 1);
            QCOMPARE(v.kaiNithi, u"1回12日1R"_s);
            QVERIFY(v.caption.startsWith(u"1回中山12日1R"_s));
        }
        int status = 0;
        const QJsonArray days = QJsonDocument::fromJson(cli({u"days"_s, u"--root"_s, root.path(), u"--json"_s}, &status)).array();
        QCOMPARE(status, 0);
        QSet<int> nithi;
        for (const QJsonValue& d : days)
            if (d[u"basho"_s].toString() == u"中山")
                nithi.insert(d[u"nithi"_s].toInt(-1));
        QCOMPARE(nithi, (QSet<int>{11, 12}));

        QTemporaryDir out;
        cli({u"export-csv"_s, u"--root"_s, root.path(), u"--out"_s, out.path()}, &status);
        QCOMPARE(status, 0);
        QFile f(out.path() + u"/results.csv"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        const QStringList header = lines.first().split(u',');
        const qsizetype id = header.indexOf(u"レースID"_s), nithiAt = header.indexOf(u"開催日数"_s);
        int ours = 0;
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(u',');
            if (!cells[id].startsWith(u"20220601"_s))
                continue;
            ++ours;
            QVERIFY2(cells[id] == u"202206011101" || cells[id] == u"202206011201", qPrintable(line));
            QCOMPARE(cells[nithiAt], cells[id].mid(8, 2));
        }
        QCOMPARE(ours, 11);

        // The export's own files import into an empty root as the same day files.
        fixture::FixtureRoot again;
        QVERIFY(!importCsv(again.path(), {out.path() + u"/results.csv"_s, out.path() + u"/payouts.csv"_s}).contains(u"failed"));
        const auto first = tree(root.path()), second = tree(again.path());
        for (const QString& file : {u"開催場/中山/1/22中山1B.dat"_s, u"開催場/中山/1/22中山1C.ddt"_s, u"成績/22中山1B.sei"_s})
            QVERIFY2(first.value(file) == second.value(file) && !first.value(file).isEmpty(), qPrintable(file));
    }
};

QTEST_MAIN(TestRealForms)
#include "tst_realforms.moc"
