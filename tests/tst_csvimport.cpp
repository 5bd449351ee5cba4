// Importing CSV files: the same tree from either encoding and from imports in any order, entries
// filed as cards the board predicts, bad rows refused by file, line and column, archive-filed days
// left alone, and an import killed anywhere leaving the tree and the store before or after.
#include "analysis/raceview.h"
#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "csv/in/columns.h"
#include "csv/in/csvimport.h"
#include "csv/in/values.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/sqlite.h"
#include "platform/text.h"
#include "platform/writerlock.h"
#include "support/fixtureroot.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace ts;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small world of CSV rows: weeks of two days at 東京, four races a day of eight runners drawn
// from one pool of horses, so that horses come back and have past runs.
struct World {
    int weeks = 2;
    int races = 4;
    int runners = 8;
    bool places = true;
};

const QStringList ResultsHeader = {
    u"レースID"_s, u"レース日付"_s, u"レース名"_s, u"競争条件"_s, u"リステッド・重賞競走"_s, u"芝・ダート区分"_s,
    u"右左回り・直線区分"_s, u"距離(m)"_s, u"天候"_s, u"馬場状態1"_s, u"着順"_s, u"枠番"_s, u"馬番"_s, u"馬名"_s,
    u"性別"_s, u"馬齢"_s, u"斤量"_s, u"騎手"_s, u"調教師"_s, u"タイム"_s, u"通過"_s, u"上り"_s, u"単勝"_s,
    u"人気"_s, u"馬体重"_s, u"場体重増減"_s, u"馬主"_s, u"horse_id"_s};

QString horseName(int h)
{
    static const char* const parts[] = {"アオイ", "ミドリ", "サクラ", "ヒカリ", "カゼ", "ホシ", "ユメ", "ツキ"};
    return u8(parts[h % 8]) + u8(parts[(h / 8) % 8]) + QString(QChar(u'ア' + h % 20));
}

struct Csv {
    QList<QStringList> results;
    QList<QStringList> payouts; // wide
};

Csv makeRows(const World& w, int firstWeek = 0)
{
    Csv out;
    for (int week = firstWeek; week < firstWeek + w.weeks; ++week) {
        for (int d = 0; d < 2; ++d) {
            const QDate date = QDate(2021, 1, 9).addDays(week * 7 + d);
            const int nithi = week * 2 + d + 1;
            for (int r = 1; r <= w.races; ++r) {
                const QString raceId = u"202105%1%2%3"_s.arg(1 + (nithi - 1) / 8, 2, 10, QChar(u'0'))
                                           .arg((nithi - 1) % 8 + 1, 2, 10, QChar(u'0'))
                                           .arg(r, 2, 10, QChar(u'0'));
                const bool turf = r % 2 == 0;
                const int distance = turf ? 1600 + 200 * (r % 3) : 1400;
                QStringList places;
                int winner = 0, second = 0;
                for (int n = 1; n <= w.runners; ++n) {
                    const int h = (week * 13 + d * 5 + r * 3 + n * 7) % 40;
                    const int place = (n * 5 + r + week) % w.runners + 1;
                    if (place == 1)
                        winner = n;
                    if (place == 2)
                        second = n;
                    const int tenths = (turf ? 940 : 850) + place * 3 + (h % 5);
                    QStringList row = {raceId, date.toString(u"yyyy-MM-dd"_s), r == 4 ? u"テスト特別"_s : u"3歳以上1勝クラス"_s,
                                       u"3歳以上1勝クラス"_s, QString(), turf ? u"芝"_s : u"ダート"_s, u"左"_s,
                                       QString::number(distance), u"晴"_s, u"良"_s,
                                       w.places ? QString::number(place) : QString(), QString::number((n + 1) / 2),
                                       QString::number(n), horseName(h), h % 3 == 0 ? u"牝"_s : u"牡"_s,
                                       QString::number(3 + h % 3), u"56.0"_s,
                                       u"[東]騎手　" + QString(QChar(u'ア' + (n + r) % 6)),
                                       u"[西]調教　" + QString(QChar(u'カ' + h % 4)),
                                       w.places ? u"%1:%2.%3"_s.arg(tenths / 600).arg(tenths % 600 / 10, 2, 10, QChar(u'0')).arg(tenths % 10) : QString(),
                                       w.places ? u"%1-%2"_s.arg(place).arg(place) : QString(),
                                       w.places ? u"3%1.%2"_s.arg(4 + place % 4).arg(place % 10) : QString(),
                                       u"%1.%2"_s.arg(1 + (n * 3) % 20).arg(n % 10), QString::number((n * 3) % w.runners + 1),
                                       QString::number(440 + h), u"+2"_s, u"テスト商事"_s, u"2018%1"_s.arg(h, 6, 10, QChar(u'0'))};
                    out.results << row;
                }
                if (w.places) {
                    const auto frame = [](int n) { return (n + 1) / 2; };
                    out.payouts << QStringList{raceId, QString::number(winner), u"340"_s, QString::number(winner), u"150"_s,
                                               QString::number(second), u"210"_s, QString::number(std::min(frame(winner), frame(second))),
                                               QString::number(std::max(frame(winner), frame(second))), u"890"_s,
                                               QString::number(std::min(winner, second)), QString::number(std::max(winner, second)),
                                               u"1230"_s};
                }
            }
        }
    }
    return out;
}

const QStringList PayoutsHeader = {u"レースID"_s, u"単勝1_馬番"_s, u"単勝1_オッズ"_s, u"複勝1_馬番"_s, u"複勝1_オッズ"_s,
                                   u"複勝2_馬番"_s, u"複勝2_オッズ"_s, u"枠連1_組合せ1"_s, u"枠連1_組合せ2"_s,
                                   u"枠連1_オッズ"_s, u"馬連1_組合せ1"_s, u"馬連1_組合せ2"_s, u"馬連1_オッズ"_s};

enum class Enc { Utf8, Utf8Bom, Cp932 };

QString writeCsv(const QString& path, const QStringList& header, const QList<QStringList>& rows, Enc enc)
{
    QString text = header.join(u',') + u"\r\n";
    for (const QStringList& r : rows)
        text += r.join(u',') + u"\r\n";
    QByteArray bytes = enc == Enc::Cp932 ? cp932::encode(text) : text.toUtf8();
    if (enc == Enc::Utf8Bom)
        bytes.prepend("\xEF\xBB\xBF");
    model::writeBytes(path, bytes);
    return path;
}

// A data root with its folders only: the import writes the people files and their settings.
struct Root {
    QTemporaryDir outer;
    QString dir;
    Root() : dir(outer.path() + u"/root/"_s)
    {
        for (const char* sub : {"lzh", "開催場", "成績"})
            QDir().mkpath(dir + u8(sub));
    }
    QString file(const QString& name) const { return outer.path() + u'/' + name; }
};

// The filed tree: every file but the store and the lock, by path relative to the root.
QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        if (rel.startsWith(u"runs.sqlite") || rel == u".turfscan.lock")
            continue;
        out[rel] = readAll(path);
    }
    return out;
}

int runCsv(const QString& dir, const QStringList& args, QJsonObject* summary = nullptr, QString* errors = nullptr)
{
    QProcess p;
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", QStringList{u"import-csv"_s, u"--root"_s, dir, u"--json"_s} + args);
    if (!p.waitForFinished(120000))
        return -1;
    if (summary)
        *summary = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// What the store holds: its rows, whatever the file's pages look like.
QByteArray storeDump(const QString& dir)
{
    QProcess p;
    p.start(u"sqlite3"_s, {dir + u"runs.sqlite"_s, u"SELECT * FROM races ORDER BY 1; SELECT * FROM runs ORDER BY 1, 2; "
                                                  "SELECT * FROM payouts ORDER BY 1, 2, 3; SELECT * FROM people ORDER BY 1, 2;"_s});
    if (!p.waitForFinished(30000))
        return "<no sqlite3>";
    return p.readAllStandardOutput();
}

} // namespace

class TestCsvImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valueForms_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("expected"); // -1: none
        const auto row = [](const char* kind, const char* cell, int expected) {
            QTest::addRow("%s %s", kind, cell) << u8(kind) << u8(cell) << expected;
        };
        row("date", "2021-07-31", 20210731);
        row("date", "2021/07/31", 20210731);
        row("date", "2021年7月31日", 20210731);
        row("date", "7月31日(土)", 20210731); // the year from the race id
        row("date", "2021-13-01", -1);
        row("time", "1:34.5", 945);
        row("time", "94.5", 945);
        row("time", "58.7", 587);
        row("time", "**", -1);
        row("place", "1", 1);
        row("place", "5(降)", 5);
        row("place", "中", 0);
        row("place", "取", 0);
        row("place", "(再)", -1);
        row("place", "19", -1);
        row("body", "478(+4)", 478);
        row("body", "460(0)", 460);
        row("body", "計不", -1);
        row("weight", "55", 550);
        row("weight", "55.5", 555);
        row("class", "3歳以上1勝クラス", 5);
        row("class", "サラ系４歳以上５００万下", 5);
        row("class", "4歳以上1000万下", 9);
        row("class", "3歳以上3勝クラス", 15);
        row("class", "4歳以上1600万下", 15);
        row("class", "2歳新馬", 701);
        row("class", "３歳未勝利", 703);
        row("class", "3歳オープン", 999);
        row("course", "中山", 6);
        row("course", "10", 10);
        row("course", "11", -1);
        row("kind", "[東]堀宣行", 1);
        row("kind", "栗東池江", 2);
        row("kind", "(栗東)池江", 2);
        row("kind", "[外]ルメール", 3);
        row("kind", "▲山田", -1);
        row("whole", "12", 12);
        row("whole", " 007 ", 7);
        row("whole", "999999999", 999999999);
        row("whole", "1234567890", 1234567890);
        row("whole", "１２", 12);
        row("whole", "+3", 3);
        row("whole", "55.0", 55);
        row("whole", "5.5", -1);
        row("whole", "**", -1);
        row("whole", "", -1);
        row("whole", "1e308", -1);
    }
    void valueForms()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cell);
        QFETCH(int, expected);
        std::optional<int> got;
        if (kind == u"date")
            got = csvin::date(cell, 2021);
        else if (kind == u"time")
            got = csvin::raceTime(cell);
        else if (kind == u"place")
            got = csvin::place(cell);
        else if (kind == u"body")
            got = csvin::bodyWeight(cell);
        else if (kind == u"weight")
            got = csvin::tenths(cell);
        else if (kind == u"class")
            got = csvin::condition(cell).classCode;
        else if (kind == u"course")
            got = csvin::racecourse(cell);
        else if (kind == u"kind")
            got = csvin::person(cell).kind;
        else if (kind == u"whole")
            got = csvin::wholeNumber(cell);
        QCOMPARE(got.value_or(-1), expected);
        if (kind == u"kind") // the marks are not part of the name
            QVERIFY(!csvin::person(cell).name.contains(u'[') && !csvin::person(cell).name.contains(u'▲'));
    }

    // Header names compare without blanks around them, full-width as half-width, in either case.
    void headersFold_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::newRow("as documented") << QStringList{u"レースID"_s, u"レース日付"_s, u"馬番"_s, u"馬名"_s};
        QTest::newRow("upper case") << QStringList{u"RACE_ID"_s, u"DATE"_s, u"馬番"_s, u"馬名"_s};
        QTest::newRow("full-width, blanks") << QStringList{u" Ｒａｃｅ＿ｉｄ"_s, u"Ｄａｔｅ "_s, u"　馬番"_s, u"馬名"_s};
    }
    void headersFold()
    {
        QFETCH(QStringList, header);
        QString why;
        const auto r = csvin::recognise(header, &why);
        QVERIFY2(r, qPrintable(why));
        QCOMPARE(int(r->kind), int(csvin::FileKind::Results));
        QCOMPARE(r->results[csvin::Col::RaceId], 0);
        QCOMPARE(r->results[csvin::Col::Date], 1);
        QCOMPARE(r->results[csvin::Col::Number], 2);
    }

    // CP932, UTF-8 with and without BOM: the same tree.
    void encodingsGiveTheSameTree()
    {
        const Csv csv = makeRows(World{});
        QMap<QString, QByteArray> first;
        for (Enc enc : {Enc::Cp932, Enc::Utf8Bom, Enc::Utf8}) {
            Root r;
            const QString results = writeCsv(r.file(u"race_result.csv"_s), ResultsHeader, csv.results, enc);
            const QString payouts = writeCsv(r.file(u"odds.csv"_s), PayoutsHeader, csv.payouts, enc);
            QJsonObject s;
            QCOMPARE(runCsv(r.dir, {results, payouts}, &s), 0);
            QCOMPARE(s[u"days_new"].toInt(), 4);
            QCOMPARE(s[u"races"].toInt(), 16);
            QCOMPARE(s[u"rows"].toInt(), 16 * 8 + 16);
            const auto t = tree(r.dir);
            QVERIFY(t.contains(u"開催場/東京/1/21東京11.dat"_s));
            QVERIFY(t.contains(u"開催場/東京/1/21東京11.ddt"_s));
            QVERIFY(t.contains(u"成績/21東京11.sei"_s));
            QVERIFY(t.contains(u"kishu.dat"_s) && t.contains(u"Chou.ini"_s));
            if (first.isEmpty())
                first = t;
            else
                QCOMPARE(t, first);
        }
    }

    // A file of EUC-JP or of bytes no encoding reads is refused at its line, saying which.
    void undecodableLineIsNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QByteArray mixed = ResultsHeader.join(u',').toUtf8() + "\r\n";
        mixed += makeRows(World{1, 1, 1}).results.first().join(u',').toUtf8() + "\r\n";
        mixed += QByteArray("202105010102,2021-01-09,\xff\xfe,") + "\r\n";
        QTest::newRow("no encoding reads line 3") << mixed << u"bad.csv:3: UTF-8 としても CP932 としても読めない文字があります"_s;
        // レースID,レース日付,馬番,馬名 and a row, in EUC-JP: known from its header on.
        const QByteArray euc("\xa5\xec\xa1\xbc\xa5\xb9ID,\xa5\xec\xa1\xbc\xa5\xb9\xc6\xfc\xc9\xd5,\xc7\xcf\xc8\xd6,\xc7\xcf\xcc\xbe\r\n"
                             "202105010101,2021-01-09,1,\xa5\xa2\xa5\xaa\xa5\xbe\xa5\xe9\r\n");
        QTest::newRow("EUC-JP") << euc << u"bad.csv:1: EUC-JP のファイルは読めません"_s;
    }
    void undecodableLineIsNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        Root r;
        model::writeBytes(r.file(u"bad.csv"_s), bytes);
        QJsonObject s;
        QCOMPARE(runCsv(r.dir, {r.file(u"bad.csv"_s)}, &s), 1);
        QVERIFY2(s[u"error"].toString().contains(error), qPrintable(s[u"error"].toString()));
        QVERIFY(tree(r.dir).isEmpty());
    }

    // An entries file gives the card and the horse file, with past runs from the rows before, and the
    // board predicts it; the results follow with a later import.
    void entriesArePredicted()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        const Csv done = makeRows(World{1});
        World entries{1};
        entries.places = false;
        const Csv coming = makeRows(entries, 1);
        writeCsv(root.filePath(u"week1.csv"_s), ResultsHeader, done.results, Enc::Utf8);
        writeCsv(root.filePath(u"entries.csv"_s), ResultsHeader, coming.results, Enc::Cp932);
        QCOMPARE(runCsv(root.path(), {root.filePath(u"week1.csv"_s)}), 0);
        QJsonObject s;
        QCOMPARE(runCsv(root.path(), {root.filePath(u"entries.csv"_s)}, &s), 0);
        QCOMPARE(s[u"days_new"].toInt(), 2);
        QVERIFY(QFile::exists(root.filePath(u"開催場/東京/1/21東京13.dat"_s)));
        QVERIFY(QFile::exists(root.filePath(u"開催場/東京/1/21東京13.ddt"_s)));
        QVERIFY(!QFile::exists(root.filePath(u"成績/21東京13.sei"_s)));
        QVERIFY(QFile::exists(root.filePath(u"成績/21東京11.sei"_s)));

        FileTable files;
        root::set(root.path());
        QCOMPARE(openday::openReferenceFiles(files), openday::ReferenceResult::Opened);
        QCOMPARE(openday::openDay(files, root.filePath(u"開催場/東京/1/"_s), u"21東京13.dat"_s), openday::DayResult::Opened);
        const RaceView v = loadRace(files, 2);
        QCOMPARE(v.runners, 8);
        QCOMPARE(v.trackKyori, trackText(u"11"_s, Wording::Board) + u"2000m");
        QVERIFY(!v.payouts);
        // Every runner's past runs are its horse's rows of week 1, each one scored.
        const int id = int(ResultsHeader.indexOf(u"horse_id"_s)), number = int(ResultsHeader.indexOf(u"馬番"_s));
        int scored = 0;
        for (int n = 1; n <= v.runners; ++n) {
            QCOMPARE(v.runner[std::size_t(n - 1)].bamei.trimmed().isEmpty(), false);
            QString horse;
            for (const QStringList& row : coming.results)
                if (row[0] == u"202105010302"_s && row[number].toInt() == n)
                    horse = row[id];
            QVERIFY(!horse.isEmpty());
            const auto earlier = std::count_if(done.results.cbegin(), done.results.cend(),
                                               [&](const QStringList& row) { return row[id] == horse; });
            const auto& runs = v.prediction.runner[std::size_t(n)].run;
            for (int k = 1; k <= 5; ++k) {
                const bool there = k <= earlier;
                QVERIFY2(runs[std::size_t(k)].usable() == there && (runs[std::size_t(k)].score > 0) == there,
                         qPrintable(u"runner %1, run %2"_s.arg(n).arg(k)));
                scored += there;
            }
        }
        QVERIFY2(scored > 0, "some horses ran in week 1");
        QVERIFY(v.prediction.recommended[1] > 0);
        files.closeAll();

        // The results of the coming days arrive: the days gain their results files.
        const Csv results = makeRows(World{1}, 1);
        writeCsv(root.filePath(u"week2.csv"_s), ResultsHeader, results.results, Enc::Utf8);
        QCOMPARE(runCsv(root.path(), {root.filePath(u"week2.csv"_s)}, &s), 0);
        QCOMPARE(s[u"days_rebuilt"].toInt(), 2);
        QVERIFY(QFile::exists(root.filePath(u"成績/21東京13.sei"_s)));
    }

    // One import of everything, a week added later, the later week first: the same tree.
    void importsAddUp()
    {
        const Csv week1 = makeRows(World{1}, 0), week2 = makeRows(World{1}, 1);
        QMap<QString, QByteArray> whole;
        {
            Root r;
            const QString all = writeCsv(r.file(u"all.csv"_s), ResultsHeader, week1.results + week2.results, Enc::Utf8);
            const QString pays = writeCsv(r.file(u"odds.csv"_s), PayoutsHeader, week1.payouts + week2.payouts, Enc::Utf8);
            QCOMPARE(runCsv(r.dir, {all, pays}), 0);
            whole = tree(r.dir);
        }
        QCOMPARE(whole.size(), 4 * 3 + 4);
        for (bool reversed : {false, true}) {
            Root r;
            const QString a = writeCsv(r.file(u"w1.csv"_s), ResultsHeader, week1.results, Enc::Utf8);
            const QString pa = writeCsv(r.file(u"o1.csv"_s), PayoutsHeader, week1.payouts, Enc::Utf8);
            const QString b = writeCsv(r.file(u"w2.csv"_s), ResultsHeader, week2.results, Enc::Cp932);
            const QString pb = writeCsv(r.file(u"o2.csv"_s), PayoutsHeader, week2.payouts, Enc::Cp932);
            QJsonObject s;
            QCOMPARE(runCsv(r.dir, reversed ? QStringList{b, pb} : QStringList{a, pa}), 0);
            QCOMPARE(runCsv(r.dir, reversed ? QStringList{a, pa} : QStringList{b, pb}, &s), 0);
            QCOMPARE(s[u"days_new"].toInt(), 2);
            // The earlier week imported last rebuilds the later days: their past runs changed.
            QCOMPARE(s[u"days_rebuilt"].toInt() > 0, reversed);
            QCOMPARE(tree(r.dir), whole);

            // Again: nothing changes.
            const QByteArray store = storeDump(r.dir);
            QCOMPARE(runCsv(r.dir, {a, pa, b, pb}, &s), 0);
            QCOMPARE(s[u"days_new"].toInt(), 0);
            QCOMPARE(s[u"days_rebuilt"].toInt(), 0);
            QCOMPARE(tree(r.dir), whole);
            QCOMPARE(storeDump(r.dir), store);
        }
    }

    // A horse of 70 weeks, one race a week against another horse each time, winning on even weeks
    // and second on odd ones: its record on the last day counts all 69 earlier runs and holds the
    // five latest, latest first. The same whether the weeks come in one import (more days than a
    // few: every horse walked from the first run) or ten (a week's horses from their first runs).
    void longCareer()
    {
        constexpr int Weeks = 70;
        const auto opponent = [](int week) -> QString { return u"アイテ"_s + QChar(u'ア' + week % 40) + QChar(u'ア' + week / 40); };
        const auto dateOf = [](int week) { return QDate(2021, 1, 9).addDays(7 * week); };
        QList<QStringList> rows;
        for (int week = 0; week < Weeks; ++week) {
            const QDate date = dateOf(week);
            const int w = week < 52 ? week : week - 52; // the week of its year
            const QString raceId = u"%1-05-%2-%3-01"_s.arg(date.year()).arg(1 + w / 8, 2, 10, QChar(u'0')).arg(w % 8 + 1, 2, 10, QChar(u'0')).remove(u'-');
            for (int uma = 1; uma <= 2; ++uma) {
                const bool ours = uma == 1;
                const int place = ours == (week % 2 == 0) ? 1 : 2;
                rows << QStringList{raceId, date.toString(u"yyyy-MM-dd"_s), u"3歳以上1勝クラス"_s, u"3歳以上1勝クラス"_s,
                                    QString(), u"芝"_s, u"右"_s, u"1600"_s, u"晴"_s, u"良"_s, QString::number(place),
                                    QString::number(uma), QString::number(uma), ours ? u"ナガイキ"_s : opponent(week),
                                    u"牡"_s, u"4"_s, u"56.0"_s, u"[東]騎手　ア"_s, u"[西]調教　カ"_s,
                                    place == 1 ? u"1:34.5"_s : u"1:34.8"_s, u"1-1"_s, u"34.5"_s, u"2.0"_s,
                                    QString::number(place), u"480"_s, u"+2"_s, u"テスト商事"_s,
                                    u"2018%1"_s.arg(ours ? 0 : 1 + week, 6, 10, QChar(u'0'))};
            }
        }
        QMap<QString, QByteArray> whole;
        for (int imports : {1, 10}) {
            Root r;
            for (int i = 0; i < imports; ++i) {
                const qsizetype n = rows.size() / imports;
                const QString file = writeCsv(r.file(u"w%1.csv"_s.arg(i)), ResultsHeader, rows.mid(i * n, n), Enc::Utf8);
                QJsonObject summary;
                QVERIFY2(runCsv(r.dir, {file}, &summary) == 0, QJsonDocument(summary).toJson().constData());
            }
            const QMap<QString, QByteArray> got = tree(r.dir);
            if (imports == 1) {
                whole = got;
            } else {
                QCOMPARE(got, whole);
                continue;
            }
            // The last week: 2022, the 18th week of the year (meeting 3, day 2); ours is its first record.
            const auto last = std::find_if(got.keyBegin(), got.keyEnd(), [](const QString& k) { return k.endsWith(u"22東京32.ddt"); });
            QVERIFY(last != got.keyEnd());
            RecordFile f;
            QVERIFY(f.open(r.dir + *last));
            QCOMPARE(cp932::decode(f.read(horse::Name.pos, horse::Name.chars)).trimmed(), u"ナガイキ"_s);
            for (int k : {1, 18}) // turf, right-handed; turf to 1600 m
                QCOMPARE(horse::counts(f, horse::statsBase(0, k)), (std::array<int, 4>{35, 34, 0, 0}));
            for (int k : {2, 3, 4, 19, 20, 21, 22, 23})
                QCOMPARE(horse::counts(f, horse::statsBase(0, k)), (std::array<int, 4>{0, 0, 0, 0}));
            for (int run = 1; run <= 5; ++run) {
                const int week = Weeks - 1 - run;
                const horse::PastRun p = horse::readPastRun(f, 0, run);
                QCOMPARE(*p.month.value, dateOf(week).month());
                QCOMPARE(*p.day.value, dateOf(week).day());
                QCOMPARE(*p.place.value, week % 2 == 0 ? 1 : 2);
                // The other horse: the runner-up of a win, the winner of a second place.
                QCOMPARE(cp932::decode(p.otherHorse).trimmed(), opponent(week));
            }
        }
    }

    // Each input is read once from its start to its end: the results through standard input ("-")
    // and the payouts through a FIFO, or both through pipes, import what the same files do; a
    // folder given as an input is refused with nothing filed.
    void pipesAndFifosReadWhole()
    {
        const Csv rows = makeRows(World{1});
        Root files;
        const QString results = writeCsv(files.file(u"r.csv"_s), ResultsHeader, rows.results, Enc::Utf8);
        const QString payouts = writeCsv(files.file(u"p.csv"_s), PayoutsHeader, rows.payouts, Enc::Cp932);
        QJsonObject s;
        QCOMPARE(runCsv(files.dir, {results, payouts}, &s), 0);
        const int expectedRows = int(rows.results.size() + rows.payouts.size());
        QCOMPARE(s[u"rows"].toInt(), expectedRows);
        const QMap<QString, QByteArray> filed = tree(files.dir);

        const QString cli = u8(TS_BIN_DIR) + u"/turfscan-cli"_s;
        const QString fifo = files.file(u"payouts.fifo"_s);
        QVERIFY(QProcess::execute(u"mkfifo"_s, {fifo}) == 0);
        const QStringList scripts = {
            u"cat \"$3\" > \"$4\" & \"$0\" import-csv --root \"$1\" --json - \"$4\" < \"$2\""_s,
            u"\"$0\" import-csv --root \"$1\" --json <(cat \"$2\") <(cat \"$3\")"_s,
        };
        for (const QString& script : scripts) {
            Root r;
            QProcess p;
            p.start(u"bash"_s, {u"-c"_s, script, cli, r.dir, results, payouts, fifo});
            QVERIFY2(p.waitForFinished(30000), qPrintable(script)); // a second open of the FIFO would wait for ever
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(QJsonDocument::fromJson(p.readAllStandardOutput()).object()[u"rows"].toInt(), expectedRows);
            QCOMPARE(tree(r.dir), filed);
        }

        Root r;
        QString errors;
        QCOMPARE(runCsv(r.dir, {results, files.dir}, &s), 1);
        QVERIFY2(s[u"error"].toString().contains(u"を開けません"), qPrintable(s[u"error"].toString()));
        QVERIFY(!tree(r.dir).contains(u"kishu.dat"_s));
    }

    // Runs known only from a horse's record add past runs but file no day of their own.
    void runsKnownOnlyFromHorseRecords()
    {
        Root r;
        const QStringList header = ResultsHeader + QStringList{u"過去走のみ"_s, u"頭数"_s, u"相手馬"_s, u"勝ちタイム"_s};
        Csv csv = makeRows(World{1, 1, 8});
        QList<QStringList> rows;
        for (QStringList row : csv.results)
            rows << (row << QString() << QString() << QString() << QString());
        // Two earlier runs of the first horse at 中山, without race numbers.
        QStringList past = csv.results.first();
        past << u"1"_s << u"14"_s << u"ホカノウマ"_s << u"1:35.0"_s;
        past[0] = u"2020060501"_s + u"00"_s;
        past[1] = u"2020-12-20"_s;
        past[10] = u"3"_s;
        rows.prepend(past);
        QStringList other = past;
        other[0] = u"2020060404"_s + u"00"_s;
        other[7] = u"1200"_s;
        other[1] = u"2020-12-13"_s;
        rows.prepend(other);
        const QString path = writeCsv(r.file(u"p.csv"_s), header, rows, Enc::Utf8);
        QJsonObject s;
        QCOMPARE(runCsv(r.dir, {path}, &s), 0);
        QCOMPARE(s[u"days_new"].toInt(), 2);
        QSet<QString> filedRaces; // the summary counts the races filed, not the past runs
        for (const QStringList& row : csv.results)
            filedRaces.insert(row[0]);
        QCOMPARE(s[u"races"].toInt(), int(filedRaces.size()));
        const auto t = tree(r.dir);
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            QVERIFY2(!it.key().contains(u"中山"), qPrintable(it.key()));
        // The horse's record of 9 January holds the two runs, the later first as given.
        const QByteArray horses = t.value(u"開催場/東京/1/21東京11.ddt"_s);
        QVERIFY(!horses.isEmpty());
        const QByteArray run1 = horses.mid(638 - 1, 136), run2 = horses.mid(638 - 1 + 136, 136);
        QCOMPARE(run1.left(4), QByteArray("0620"));
        QCOMPARE(run1.mid(17, 4), QByteArray("1400"));
        QCOMPARE(run2.mid(17, 4), QByteArray("1200"));
        QCOMPARE(run1.mid(32, 2), QByteArray("14"));
        QCOMPARE(cp932::decode(run1.mid(34, 10)).trimmed(), u"ホカノウマ"_s);
        QCOMPARE(run1.mid(70, 4), QByteArray("1350"));
    }

    // A corrected row rebuilds its day and the later days whose past runs it is, and nothing else;
    // corrected payouts imported alone rebuild their day.
    void correctedRowRebuildsItsDay()
    {
        Root r;
        Csv csv = makeRows(World{});
        const QString path = writeCsv(r.file(u"r.csv"_s), ResultsHeader, csv.results, Enc::Utf8);
        QCOMPARE(runCsv(r.dir, {path, writeCsv(r.file(u"o.csv"_s), PayoutsHeader, csv.payouts, Enc::Utf8)}), 0);
        const auto changedSince = [&](const QMap<QString, QByteArray>& before) {
            const auto after = tree(r.dir);
            QSet<QString> changed;
            for (auto it = after.cbegin(); it != after.cend(); ++it)
                if (before.value(it.key()) != it.value())
                    changed.insert(it.key());
            return changed;
        };
        // The first row (9 January, race 1, horse number 1) is a past run of its horse on the later
        // days it runs: their horse files change, and the results of its own day.
        const int name = int(ResultsHeader.indexOf(u"馬名"_s)), date = int(ResultsHeader.indexOf(u"レース日付"_s));
        QSet<QString> expected{u"成績/21東京11.sei"_s};
        for (const QStringList& row : csv.results)
            if (row[name] == csv.results[0][name] && row[date] > csv.results[0][date])
                expected.insert(u"開催場/東京/1/21東京1%1.ddt"_s.arg(row[0].mid(8, 2).toInt()));
        QVERIFY(expected.size() > 1);
        auto before = tree(r.dir);
        csv.results[0][int(ResultsHeader.indexOf(u"タイム"_s))] = u"1:29.9"_s;
        writeCsv(path, ResultsHeader, csv.results, Enc::Utf8);
        QJsonObject s;
        QCOMPARE(runCsv(r.dir, {path}, &s), 0);
        QCOMPARE(s[u"days_rebuilt"].toInt(), int(expected.size()));
        QCOMPARE(changedSince(before), expected);
        QCOMPARE(tree(r.dir)[u"成績/21東京11.sei"_s].mid(386 - 1 + 9, 4), QByteArray("1299")); // line 1's time

        // 単勝 of the last day's race 1 corrected from 340 to 360, in a payouts file of its own.
        before = tree(r.dir);
        QStringList pay = csv.payouts[12];
        QCOMPARE(pay[0], u"202105010401"_s);
        pay[2] = u"360"_s;
        QCOMPARE(runCsv(r.dir, {writeCsv(r.file(u"fix.csv"_s), PayoutsHeader, {pay}, Enc::Utf8)}, &s), 0);
        QCOMPARE(s[u"days_rebuilt"].toInt(), 1);
        QCOMPARE(changedSince(before), QSet<QString>{u"成績/21東京14.sei"_s});
        // The win's horse number and amount (right-aligned in its seven characters) at 176.
        QCOMPARE(tree(r.dir)[u"成績/21東京14.sei"_s].mid(176 - 1, 9), pay[1].rightJustified(2, u'0').toLatin1() + "    360");
    }

    void badRowsAreRefused_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("value"); // put into row 3 (line 4)
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("lineBreak"); // row 2 has an owner of two lines: row 3 starts on line 5
        QTest::newRow("no horse number") << u"馬番"_s << QString() << u"r.csv:4:13"_s << u"馬番がありません"_s << false;
        // An id of no known form places the race by its columns: this file has no racecourse column.
        QTest::newRow("race id placing no racecourse") << u"レースID"_s << u"R-0001"_s << u"r.csv:4:1"_s
                                                      << u"レース R-0001 の競馬場がわかりません"_s << false;
        QTest::newRow("distance not a number") << u"距離(m)"_s << u"千六"_s << u"r.csv:4:8"_s
                                               << u"距離 が読めません: \"千六\""_s << false;
        QTest::newRow("two rows for one number") << u"馬番"_s << u"1"_s << u"r.csv:4:13"_s
                                                 << u"レース 202105010101 の馬番 1 の行が二つあります"_s << false;
        QTest::newRow("time") << u"タイム"_s << u"1分34秒"_s << u"r.csv:4:20"_s << u"タイム が読めません: \"1分34秒\""_s << false;
        QTest::newRow("after a line break in a cell") << u"馬番"_s << QString() << u"r.csv:5:13"_s << u"馬番がありません"_s << true;
        for (const QString& day : {u"2021-02-31"_s, u"2021-04-31"_s, u"2021-02-29"_s})
            QTest::newRow(qPrintable(u"no such day " + day)) << u"レース日付"_s << day << u"r.csv:4:2"_s
                                                            << u"日付 が読めません: \"%1\""_s.arg(day) << false;
        for (const QString& n : {u"1e308"_s, u"inf"_s, u"1e+23"_s})
            QTest::newRow(qPrintable(u"whole number " + n)) << u"距離(m)"_s << n << u"r.csv:4:8"_s
                                                           << u"距離 が読めません: \"%1\""_s.arg(n) << false;
    }

    // A refused import does not print its counts as if it had filed them.
    void refusedImportSaysSo()
    {
        Root r;
        Csv csv = makeRows(World{});
        csv.results[2][int(ResultsHeader.indexOf(u"馬番"_s))] = QString();
        const QString path = writeCsv(r.file(u"r.csv"_s), ResultsHeader, csv.results, Enc::Utf8);
        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"import-csv"_s, u"--root"_s, r.dir, path});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.contains(u"取り込みは終わっていません"_s) && !out.contains(u"新しい日"_s), qPrintable(out));
    }

    // A payout the results record cannot hold (seven digits, eight for a quinella) is a bad row,
    // never an amount cut to the digits that fit.
    void payoutsBeyondTheRecord_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("what");
        QTest::newRow("win, 8 digits") << u"単勝1_オッズ"_s << u"10000000"_s << u"o.csv:2:3: 払戻金 10000000 円は記録できる 7 桁を超えます"_s;
        QTest::newRow("quinella, 9 digits") << u"馬連1_オッズ"_s << u"100000000"_s
                                            << u"o.csv:2:13: 払戻金 100000000 円は記録できる 8 桁を超えます"_s;
        QTest::newRow("20 digits") << u"単勝1_オッズ"_s << u"12345678901234567890"_s
                                   << u"o.csv:2:3: 払戻金が読めません: \"12345678901234567890\""_s;
    }
    void payoutsBeyondTheRecord()
    {
        QFETCH(QString, header);
        QFETCH(QString, value);
        QFETCH(QString, what);
        Root r;
        Csv csv = makeRows(World{});
        csv.payouts[0][int(PayoutsHeader.indexOf(header))] = value;
        const QString results = writeCsv(r.file(u"r.csv"_s), ResultsHeader, csv.results, Enc::Utf8);
        const QString payouts = writeCsv(r.file(u"o.csv"_s), PayoutsHeader, csv.payouts, Enc::Utf8);
        QJsonObject s;
        QCOMPARE(runCsv(r.dir, {results, payouts}, &s), 1);
        QCOMPARE(s[u"problems"].toVariant().toStringList().join(u'\n'), what);
        // Quinella of 8 digits fits.
        csv.payouts[0][int(PayoutsHeader.indexOf(u"馬連1_オッズ"_s))] = u"99999999"_s;
        csv.payouts[0][int(PayoutsHeader.indexOf(u"単勝1_オッズ"_s))] = u"9999999"_s;
        writeCsv(payouts, PayoutsHeader, csv.payouts, Enc::Utf8);
        QCOMPARE(runCsv(r.dir, {results, payouts}, &s), 0);
    }
    void badRowsAreRefused()
    {
        QFETCH(QString, header);
        QFETCH(QString, value);
        QFETCH(QString, where);
        QFETCH(QString, what);
        QFETCH(bool, lineBreak);
        Root r;
        Csv csv = makeRows(World{});
        csv.results[2][int(ResultsHeader.indexOf(header))] = value;
        if (lineBreak)
            csv.results[1][int(ResultsHeader.indexOf(u"馬主"_s))] = u"\"テスト\n商事\""_s;
        const QString path = writeCsv(r.file(u"r.csv"_s), ResultsHeader, csv.results, Enc::Utf8);
        const auto before = tree(r.dir);
        QJsonObject s;
        QCOMPARE(runCsv(r.dir, {path}, &s), 1);
        const QString problems = s[u"problems"].toVariant().toStringList().join(u'\n');
        const QString expected = (where.endsWith(u":0") ? where.chopped(2) + u": " : where + u": ") + what;
        QCOMPARE(problems, expected);
        QCOMPARE(tree(r.dir), before);

        QCOMPARE(runCsv(r.dir, {u"--skip-bad-rows"_s, path}, &s), 0);
        QCOMPARE(s[u"rows_skipped"].toInt(), 1);
        QCOMPARE(s[u"rows"].toInt(), 16 * 8 - 1);
        QCOMPARE(s[u"days_new"].toInt(), 4);
    }

    // Another writer holds the data root: with --no-wait the import stops at once, writing nothing.
    void heldRootIsRefused()
    {
        Root r;
        const QString path = writeCsv(r.file(u"r.csv"_s), ResultsHeader, makeRows(World{}).results, Enc::Utf8);
        root::set(r.dir);
        const WriterLock lock = lockDataRoot(u"tst_csvimport"_s);
        QVERIFY(lock.held());
        QString errors;
        QCOMPARE(runCsv(r.dir, {u"--no-wait"_s, path}, nullptr, &errors), 1);
        QVERIFY2(errors.contains(u"tst_csvimport"), qPrintable(errors));
        QVERIFY(!QFile::exists(r.dir + u"runs.sqlite"_s));
        QVERIFY(tree(r.dir).isEmpty());
    }

    // A day filed from an archive stays as filed; the rows still serve the days after it.
    void archiveDayIsNeverChanged()
    {
        fixture::FixtureRoot root;
        model::RaceDay day = fixture::sampleDay();
        day.year = u"21"_s;
        day.kai = u"1"_s;
        day.nithi = u"1"_s;
        QVERIFY(root.fileDay(day, fixture::sampleResults()));
        const auto before = tree(root.path());
        const Csv csv = makeRows(World{});
        const QString path = writeCsv(root.filePath(u"r.csv"_s), ResultsHeader, csv.results, Enc::Utf8);
        QJsonObject s;
        QCOMPARE(runCsv(root.path(), {path}, &s), 0);
        QCOMPARE(s[u"days_new"].toInt(), 3);
        QVERIFY(s[u"problems"].toVariant().toStringList().join(u' ').contains(u"21東京11"));
        const auto after = tree(root.path());
        for (const QString& f : {u"開催場/東京/1/21東京11.dat"_s, u"開催場/東京/1/21東京11.ddt"_s, u"成績/21東京11.sei"_s})
            QCOMPARE(after.value(f), before.value(f));
        QCOMPARE(runCsv(root.path(), {path}, &s), 0);
        QCOMPARE(tree(root.path()), after);
    }

    // Killed at each step of its file-system work, an import leaves the tree as before (killed
    // before the store's commit: the next import of no file changes nothing) or every file as
    // before or after it, and the next import of no file completes the tree. The kills reach trees
    // of none, some and all of the files.
    void killedAtEachStep()
    {
        QTemporaryDir files;
        const Csv csv = makeRows(World{2, 2, 4});
        const QStringList inputs{writeCsv(files.path() + u"/r.csv"_s, ResultsHeader, csv.results, Enc::Utf8),
                                 writeCsv(files.path() + u"/o.csv"_s, PayoutsHeader, csv.payouts, Enc::Utf8)};
        const auto killable = [&](const QString& dir, int step) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"TS_KILL_AT_STEP"_s, QString::number(step));
            p.setProcessEnvironment(env);
            p.start(u8(TS_BIN_DIR) + u"/turfscan-cli-killable", QStringList{u"import-csv"_s, u"--root"_s, dir} + inputs);
            p.waitForFinished(60000);
            return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
        };
        QMap<QString, QByteArray> done;
        int steps = 0;
        {
            Root r;
            const auto [code, errors] = killable(r.dir, 0);
            QCOMPARE(code, 0);
            const qsizetype at = errors.lastIndexOf(u"steps "_s);
            QVERIFY2(at >= 0, qPrintable(errors));
            steps = errors.mid(at + 6).trimmed().toInt();
            done = tree(r.dir);
        }
        QCOMPARE(done.size(), 4 * 3 + 4);
        const auto isTemporary = [](const QString& path) {
            return QFileInfo(path).fileName().startsWith(u'.') && path.endsWith(u".tmp");
        };
        QSet<int> left; // files the kills left, but for temporaries
        for (int step = 1; step <= steps; ++step) {
            Root r;
            QCOMPARE(killable(r.dir, step).first, -1);
            const auto t = tree(r.dir);
            int filed = 0;
            for (auto it = t.cbegin(); it != t.cend(); ++it) {
                if (isTemporary(it.key()))
                    continue;
                QVERIFY2(done.value(it.key()) == it.value(), qPrintable(u"step %1: %2"_s.arg(step).arg(it.key())));
                ++filed;
            }
            left.insert(filed);
            QCOMPARE(runCsv(r.dir, {}), 0);
            if (tree(r.dir).isEmpty()) { // killed before the commit: nothing was there, nothing is
                QCOMPARE(filed, 0);
                QCOMPARE(runCsv(r.dir, inputs), 0);
            }
            QVERIFY2(tree(r.dir) == done, qPrintable(u"step %1"_s.arg(step)));
        }
        QVERIFY(left.contains(0));
        QVERIFY(std::any_of(left.cbegin(), left.cend(), [&](int n) { return n > 0 && n < done.size(); }));
        qInfo() << steps << "steps; files left by the kills:" << left.values();
    }

    // Killed at any point, an import leaves every file as before or as after it, and the next
    // import completes the tree.
    void killedAnywhere()
    {
        World big{6, 12, 12};
        const Csv csv = makeRows(big);
        QMap<QString, QByteArray> done;
        qint64 whole = 0;
        QTemporaryDir files;
        const QString results = writeCsv(files.path() + u"/r.csv"_s, ResultsHeader, csv.results, Enc::Cp932);
        const QString payouts = writeCsv(files.path() + u"/o.csv"_s, PayoutsHeader, csv.payouts, Enc::Cp932);
        {
            Root r;
            QElapsedTimer t;
            t.start();
            QCOMPARE(runCsv(r.dir, {results, payouts}), 0);
            whole = t.nsecsElapsed() / 1000;
            done = tree(r.dir);
        }
        QCOMPARE(done.size(), 12 * 3 + 4);
        const int points = 12;
        QSet<int> partial;
        for (int i = 1; i < points; ++i) {
            Root r;
            QProcess p;
            p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"import-csv"_s, u"--root"_s, r.dir, results, payouts});
            QVERIFY(p.waitForStarted());
            QThread::usleep(unsigned(whole * i / points));
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished());
            const auto left = tree(r.dir);
            // Before it nothing was there: whatever is there is as the whole import writes it, but
            // for the temporary file of the one being written, which the next run writes again.
            for (auto it = left.cbegin(); it != left.cend(); ++it)
                if (!QFileInfo(it.key()).fileName().startsWith(u'.') || !it.key().endsWith(u".tmp"))
                    QVERIFY2(done.contains(it.key()) && done.value(it.key()) == it.value(), qPrintable(it.key()));
            partial.insert(int(left.size()));
            QJsonObject s;
            QCOMPARE(runCsv(r.dir, {results, payouts}, &s), 0);
            QCOMPARE(tree(r.dir), done);
        }
        qInfo() << "files left by the kills:" << partial.values();
    }

    // A failing file-system step (every one, once and from then on) or SQL step (a spread of them):
    // the import fails saying why, or works; each file is as before or as after it, never partly
    // written, and an import without the fault then gives the tree of one that never failed.
    void faultAtEveryStep()
    {
        QTemporaryDir files;
        const Csv first = makeRows(World{1, 4, 8});
        const Csv both = makeRows(World{2, 4, 8});
        const QString r1 = writeCsv(files.path() + u"/r1.csv"_s, ResultsHeader, first.results, Enc::Utf8);
        const QString r2 = writeCsv(files.path() + u"/r2.csv"_s, ResultsHeader, both.results, Enc::Utf8);
        const QString o2 = writeCsv(files.path() + u"/o2.csv"_s, PayoutsHeader, both.payouts, Enc::Utf8);
        const auto import = [&](const QString& dir, const QStringList& paths) {
            if (!root::set(dir))
                return csvin::Summary{};
            const WriterLock lock = lockDataRoot(u"test"_s);
            return csvin::importFiles(paths, {});
        };
        std::unique_ptr<Root> r;
        QMap<QString, QByteArray> before, after;
        const auto setUp = [&] {
            r = std::make_unique<Root>();
            QVERIFY(import(r->dir, {r1}).ok());
            before = tree(r->dir);
        };
        setUp();
        std::atomic<int> fsSteps = 0, sqlSteps = 0;
        auto fsPrevious = fs::setFaultHook([&](fs::Step, const QString&) { return ++fsSteps, 0; });
        auto sqlPrevious = sql::setFaultHook([&](const char*) { return ++sqlSteps, 0; });
        QVERIFY(import(r->dir, {r2, o2}).ok());
        fs::setFaultHook(fsPrevious);
        sql::setFaultHook(sqlPrevious);
        after = tree(r->dir);
        QVERIFY(after != before);
        const int fsTotal = fsSteps, sqlTotal = sqlSteps;
        QVERIFY(fsTotal > 10 && sqlTotal > 100);

        std::vector<std::pair<bool, int>> faults; // (SQL, step)
        for (int k = 0; k < fsTotal; ++k)
            faults.push_back({false, k});
        for (int k = 0; k < sqlTotal; k += std::max(1, k < 40 ? 1 : sqlTotal / 60))
            faults.push_back({true, k});
        int runs = 0;
        for (bool persistent : {false, true}) {
            for (const auto& [sqlFault, k] : faults) {
                setUp();
                std::atomic<int> n = 0;
                const auto fails = [&, k = k] {
                    const int at = n++;
                    return at == k || (persistent && at > k);
                };
                fsPrevious = fs::setFaultHook([&](fs::Step, const QString&) { return !sqlFault && fails() ? EIO : 0; });
                sqlPrevious = sql::setFaultHook([&](const char*) { return sqlFault && fails() ? SQLITE_IOERR : 0; });
                const csvin::Summary s = import(r->dir, {r2, o2});
                fs::setFaultHook(fsPrevious);
                sql::setFaultHook(sqlPrevious);
                ++runs;
                const QString where = u"%1 step %2 %3"_s.arg(sqlFault ? u"SQL"_s : u"file"_s).arg(k).arg(persistent ? u"on"_s : u"once"_s);
                const auto left = tree(r->dir);
                if (s.ok())
                    QVERIFY2(left == after, qPrintable(where));
                else
                    QVERIFY2(!s.error.isEmpty(), qPrintable(where));
                for (auto it = left.cbegin(); it != left.cend(); ++it)
                    QVERIFY2(it.value() == before.value(it.key(), "-") || it.value() == after.value(it.key(), "-")
                                 || (QFileInfo(it.key()).fileName().startsWith(u'.') && it.key().endsWith(u".tmp")),
                             qPrintable(where + u": "_s + it.key()));
                const csvin::Summary again = import(r->dir, {r2, o2});
                QVERIFY2(again.ok(), qPrintable(where + u": "_s + again.error));
                QVERIFY2(tree(r->dir) == after, qPrintable(where));
            }
        }
        qInfo("%d imports with a failing step (%d file-system steps, %d SQL steps in a run)", runs, fsTotal, sqlTotal);
    }

    // The list of days to write cannot be read after the rows are in: the import says so, and the
    // next one writes the days, instead of the import reporting every day written.
    void unreadDayListFails()
    {
        QTemporaryDir files;
        const Csv rows = makeRows(World{1, 4, 8});
        const QString results = writeCsv(files.path() + u"/r.csv"_s, ResultsHeader, rows.results, Enc::Utf8);
        Root clean, r;
        for (const Root* x : {&clean, &r}) {
            QVERIFY(root::set(x->dir));
            const WriterLock lock = lockDataRoot(u"test"_s);
            int lists = 0; // the first is that of an earlier import, before the rows
            auto previous = sql::setFaultHook([&](const char* q) {
                return x == &r && QByteArray(q).startsWith("SELECT p.day_key") && ++lists == 2 ? SQLITE_IOERR : 0;
            });
            const csvin::Summary s = csvin::importFiles({results}, {});
            sql::setFaultHook(previous);
            QCOMPARE(s.ok(), x == &clean);
            QCOMPARE(s.daysNew > 0, x == &clean);
        }
        const WriterLock lock = lockDataRoot(u"test"_s);
        const csvin::Summary again = csvin::importFiles({results}, {});
        QVERIFY2(again.ok(), qPrintable(again.error));
        QVERIFY(again.daysNew > 0);
        QCOMPARE(tree(r.dir), tree(clean.dir));
    }
};

QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
