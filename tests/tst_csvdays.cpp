// The day files CSV rows give, byte for byte: three race days at 中山 on either side of the change
// of age counting (a dirt race and a steeplechase on 23 December 2000; a dead heat and a runner
// that did not finish on 6 January 2001; a scratched runner on 13 January 2001, from a file with
// the four corner columns), and the jockey and trainer files of them. Every expected record is
// written out by hand at the positions the file layouts document, never by the writers of the
// program; then the export of that root, every column of every row.
#include "platform/cp932.h"
#include "platform/text.h"
#include "support/fixtureroot.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ts;

namespace {

// Results with 通過, UTF-8 with a byte order mark.
const char* const ResultsCsv =
    "レースID,レース日付,レース名,競走条件,芝・ダート区分,右左回り・直線区分,距離(m),天候,馬場状態1,着順,枠番,馬番,馬名,"
    "性別,馬齢,斤量,騎手,騎手コード,調教師,調教師コード,タイム,通過,上り,単勝,人気,馬体重,馬主\r\n"
    "200006050701,2000-12-23,4歳以上500万下,4歳以上500万下,ダート,右,1200,晴,良,1,1,1,アオゾラ,牡,4,57.0,[東]岡本　聡,0001,[東]佐藤　稔,0101,1:12.5,3-2,37.0,2.5,1,480,青空商事\r\n"
    "200006050701,2000-12-23,4歳以上500万下,4歳以上500万下,ダート,右,1200,晴,良,3,2,2,ベニバナ,牝,4,55.0,[西]松田　健,0002,[西]田中修,0102,1:12.9,1-1,38.0,4.0,2,452,紅商事\r\n"
    "200006050701,2000-12-23,4歳以上500万下,4歳以上500万下,ダート,右,1200,晴,良,2,3,3,クロカゼ,牡,5,57.0,[外]Ｍ．ケリガン,0003,[東]佐藤　稔,0101,1:12.7,4-4,36.8,6.0,3,500,黒風\r\n"
    "200006050701,2000-12-23,4歳以上500万下,4歳以上500万下,ダート,右,1200,晴,良,4,4,4,シロガネ,セ,4,57.0,山本光,0004,[西]田中修,0102,1:13.5,2-3,38.5,9.0,4,470,白金\r\n"
    "200006050702,2000-12-23,障害4歳以上未勝利,障害4歳以上未勝利,障害,,3000,晴,良,1,1,1,ミドリヤマ,牡,6,60.0,山本光,0004,[東]佐藤　稔,0101,3:25.1,1-1-1-1,40.2,1.8,1,490,緑山\r\n"
    "200006050702,2000-12-23,障害4歳以上未勝利,障害4歳以上未勝利,障害,,3000,晴,良,2,2,2,ハヤテ,牡,5,60.0,[東]岡本　聡,0001,[西]田中修,0102,3:26.0,2-2-2-2,41.0,2.2,2,476,疾風\r\n"
    "200106010101,2001-01-06,4歳以上900万下,4歳以上900万下,芝,右,1600,晴,良,1,1,1,アオゾラ,牡,4,57.0,[東]岡本　聡,0001,[東]佐藤　稔,0101,1:34.5,2-2,34.8,3.0,1,482,青空商事\r\n"
    "200106010101,2001-01-06,4歳以上900万下,4歳以上900万下,芝,右,1600,晴,良,1,2,2,ベニバナ,牝,4,55.0,[西]松田　健,0002,[西]田中修,0102,1:34.5,3-3,34.6,5.0,2,450,紅商事\r\n"
    "200106010101,2001-01-06,4歳以上900万下,4歳以上900万下,芝,右,1600,晴,良,中,3,3,クロカゼ,牡,5,57.0,[外]Ｍ．ケリガン,0003,[東]佐藤　稔,0101,,,,8.0,4,502,黒風\r\n"
    "200106010101,2001-01-06,4歳以上900万下,4歳以上900万下,芝,右,1600,晴,良,3,4,4,ミドリヤマ,牡,6,57.0,山本光,0004,[東]佐藤　稔,0101,1:34.9,1-1,35.4,6.5,3,468,緑山\r\n";

// The third day in CP932, with the corner columns, the course in one cell, sex and age in one,
// upper-case header names; a scratched runner (取消, odds ---, popularity 0, 計不).
const char* const ThirdDayCsv =
    "RACE_ID,DATE,レース名,競走条件,コース,天候,馬場状態,着順,枠番,馬番,馬名,性齢,斤量,騎手,騎手コード,調教師,調教師コード,"
    "タイム,1コーナー,2コーナー,3コーナー,4コーナー,上り,単勝,人気,馬体重\r\n"
    "200106010301,2001/01/13,初夢特別,4歳以上900万下,芝右2000m,曇,稍,2,1,1,アオゾラ,牡4,57,[東]岡本　聡,0001,[東]佐藤　稔,0101,2:02.0,2,2,2,2,35.0,2.0,1,484\r\n"
    "200106010301,2001/01/13,初夢特別,4歳以上900万下,芝右2000m,曇,稍,1,2,2,ベニバナ,牝4,55,[西]松田　健,0002,[西]田中修,0102,2:01.8,1,1,1,1,34.9,3.5,2,448\r\n"
    "200106010301,2001/01/13,初夢特別,4歳以上900万下,芝右2000m,曇,稍,3,3,3,クロカゼ,牡5,57,[外]Ｍ．ケリガン,0003,[東]佐藤　稔,0101,2:02.3,,,4,3,35.2,5.0,3,500\r\n"
    "200106010301,2001/01/13,初夢特別,4歳以上900万下,芝右2000m,曇,稍,取消,4,4,シロガネ,セ4,57,山本光,0004,[西]田中修,0102,,,,,,,---,0,計不\r\n";

// Long payouts; the steeplechase has none (its win pays the winner's odds), ワイド is not filed.
const char* const PayoutsCsv =
    "レースID,券種,組番,払戻金\r\n"
    "200006050701,単勝,1,250\r\n200006050701,複勝,1,130\r\n200006050701,複勝,3,170\r\n200006050701,馬連,1-3,620\r\n"
    "200106010101,単勝,1,300\r\n200106010101,単勝,2,500\r\n200106010101,複勝,1,120\r\n200106010101,複勝,2,160\r\n"
    "200106010101,馬連,1-2,450\r\n"
    "200106010301,単勝,2,210\r\n200106010301,複勝,2,110\r\n200106010301,複勝,1,120\r\n200106010301,馬連,1-2,380\r\n"
    "200106010301,ワイド,1-2,150\r\n";

// A record of `size` blanks with texts put at 1-based byte positions, in CP932.
class Record {
public:
    explicit Record(int size) : m_bytes(size, ' ') {}
    Record& at(int position, const char* utf8)
    {
        const QByteArray b = cp932::encode(u8(utf8));
        m_bytes.replace(position - 1, b.size(), b);
        return *this;
    }
    // Four counts of three digits (firsts, seconds, thirds, the rest) in entry k of a block of
    // statistics at `block`.
    Record& stats(int block, int k, const char* counts) { return at(block + (k - 1) * 12, counts); }
    Record& zeroStats(int block, std::initializer_list<int> entries)
    {
        for (int k : entries)
            stats(block, k, "000000000000");
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Card: race record of 584 bytes, runner entries of 23 bytes from 178 (sex at 0, carried weight at
// 2, jockey code at 5, trainer code at 10).
struct Entry {
    const char *sex, *weight, *jockey, *trainer;
};
QByteArray card(const char* day, const char* name, const char* category, int classAt, const char* classCode,
                const char* distance, const char* track, const std::vector<Entry>& entries)
{
    Record r(584);
    r.at(1, day).at(18, name).at(81, category).at(99, distance).at(103, track);
    if (classAt)
        r.at(classAt, classCode);
    r.at(106, QByteArray::number(qsizetype(entries.size())).rightJustified(2, '0').constData());
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const int e = 178 + int(n) * 23;
        r.at(e, entries[n].sex).at(e + 2, entries[n].weight).at(e + 5, entries[n].jockey).at(e + 10, entries[n].trainer);
    }
    return r.bytes();
}

// Results: race record of 1323 bytes; payouts from 176, result lines of 52 bytes from 386 (frame at
// 0, place 3, time 9, carried weight 13, body weight 16, four corners 19, last 3 furlongs 30,
// popularity 50).
struct Line {
    const char *frame, *place, *time, *weight, *body, *corners, *last3f, *popularity;
};
QByteArray results(const char* day, const char* raceNo, const char* monthDay, const char* name, const char* weather,
                   const char* going, const char* payouts, const std::vector<Line>& lines)
{
    Record r(1323);
    r.at(1, day).at(7, raceNo).at(9, monthDay).at(29, name).at(89, "000").at(93, weather).at(94, going);
    r.at(95, QByteArray::number(qsizetype(lines.size())).rightJustified(2, '0').constData());
    // Win and its second winner (176, 185), three places (203, 212, 221), two bracket quinellas
    // (248, 257), two quinellas (275, 287), as one run of text from 176 to 298.
    r.at(176, payouts);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        const int at = 386 + int(n) * 52;
        r.at(at, l.frame).at(at + 3, l.place).at(at + 9, l.time).at(at + 13, l.weight).at(at + 16, l.body);
        r.at(at + 19, l.corners).at(at + 30, l.last3f).at(at + 50, l.popularity);
    }
    return r.bytes();
}
// Payout blocks: horse number and seven digits, as the day's results give them; blanks before
// "      0" where nothing was paid.
QByteArray payouts(const char* win, const char* win2, const char* place1, const char* place2, const char* place3,
                   const char* quinella)
{
    QByteArray p(298 - 176 + 1, ' ');
    const auto put = [&](int position, const char* text) { p.replace(position - 176, int(qstrlen(text)), text); };
    put(176, win);
    put(185, win2);
    put(203, place1);
    put(212, place2);
    put(221, place3);
    put(248, "00      0");
    put(257, "00      0");
    put(275, quinella);
    put(287, "0000       0");
    return p;
}

// A past run of the horse file: 136 bytes, offsets as documented.
struct Past {
    const char *course, *year, *kai, *nithi, *uma, *month, *day, *classCode, *distance, *track, *name, *grade,
        *weather, *going, *runners, *other, *winnerTime, *frame, *place, *time, *weight, *body, *corners, *last3f,
        *jockey, *popularity;
};
void putPast(Record& r, int n, const Past& p)
{
    const int b = 638 + (n - 1) * 136;
    r.at(b, p.course).at(b + 2, p.year).at(b + 4, p.kai).at(b + 5, p.nithi).at(b + 8, p.uma).at(b + 10, p.month);
    r.at(b + 12, p.day).at(b + 14, p.classCode).at(b + 17, p.distance).at(b + 21, p.track).at(b + 23, p.name);
    r.at(b + 29, p.grade).at(b + 30, p.weather).at(b + 31, p.going).at(b + 32, p.runners).at(b + 34, p.other);
    r.at(b + 70, p.winnerTime).at(b + 74, p.frame).at(b + 77, p.place).at(b + 80, p.time).at(b + 84, p.weight);
    r.at(b + 87, p.body).at(b + 90, p.corners).at(b + 101, p.last3f).at(b + 104, p.jockey).at(b + 120, p.popularity);
}

// The horses' runs as their later records show them.
const Past A1{"06", "00", "5", "7", "01", "12", "23", "005", "1200", "24", "4歳以", "F", "1", "1", "04", "クロカゼ",
              "1125", "1", "01", "1125", "570", "480", "00000302", "370", "岡本　聡", "01"};
const Past B1{"06", "00", "5", "7", "02", "12", "23", "005", "1200", "24", "4歳以", "F", "1", "1", "04", "アオゾラ",
              "1125", "2", "03", "1129", "550", "452", "00000101", "380", "松田　健", "02"};
const Past C1{"06", "00", "5", "7", "03", "12", "23", "005", "1200", "24", "4歳以", "F", "1", "1", "04", "アオゾラ",
              "1125", "3", "02", "1127", "570", "500", "00000404", "368", "Ｍ．ケリガン", "03"};
const Past D1{"06", "00", "5", "7", "04", "12", "23", "005", "1200", "24", "4歳以", "F", "1", "1", "04", "アオゾラ",
              "1125", "4", "04", "1135", "570", "470", "00000203", "385", "山本光", "04"};
const Past E1{"06", "00", "5", "7", "01", "12", "23", "703", "3000", "51", "障害4", "F", "1", "1", "02", "ハヤテ",
              "3251", "1", "01", "3251", "600", "490", "01010101", "402", "山本光", "01"};
// The dead heat: each winner's other horse is the other winner.
const Past A2{"06", "01", "1", "1", "01", "01", "06", "009", "1600", "17", "4歳以", "F", "1", "1", "04", "ベニバナ",
              "1345", "1", "01", "1345", "570", "482", "00000202", "348", "岡本　聡", "01"};
const Past B2{"06", "01", "1", "1", "02", "01", "06", "009", "1600", "17", "4歳以", "F", "1", "1", "04", "アオゾラ",
              "1345", "2", "01", "1345", "550", "450", "00000303", "346", "松田　健", "02"};

// A runner record of 1825 bytes: name 10, owner 90, birth year 134; career statistics entries 1–4
// and 18–23 from 362 (the others are not written); past runs from 638, the latest first.
QByteArray horse(const char* name, const char* owner, const char* born, std::initializer_list<std::pair<int, const char*>> stats,
                 std::initializer_list<Past> runs)
{
    Record r(1825);
    r.at(10, name).at(90, owner).at(134, born).zeroStats(362, {1, 2, 3, 4, 18, 19, 20, 21, 22, 23});
    for (const auto& [k, counts] : stats)
        r.stats(362, k, counts);
    int n = 0;
    for (const Past& p : runs)
        putPast(r, ++n, p);
    return r.bytes();
}

// Jockeys: 1065 bytes, code 1, name 12 (the family name, or the whole name of one piece), given
// name 28, kind 174, stable 175 (blank: none), three wins from 181, this year's bands 458 and
// racecourses 530, last year's 776 and 848. Trainers: 811 bytes, kind 70, wins 71, racecourses
// 348 and 594.
QByteArray jockey(const char* code, const char* name, const char* given, const char* kind,
                  std::initializer_list<std::pair<int, const char*>> thisBands, std::initializer_list<std::pair<int, const char*>> thisCourses,
                  std::initializer_list<std::pair<int, const char*>> lastBands, std::initializer_list<std::pair<int, const char*>> lastCourses)
{
    Record r(1065);
    r.at(1, code).at(12, name).at(28, given).at(174, kind);
    for (int block : {458, 776})
        r.zeroStats(block, {1, 2, 3, 4, 5, 6});
    for (int block : {530, 848})
        r.zeroStats(block, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    for (const auto& [block, list] : {std::pair{458, thisBands}, {530, thisCourses}, {776, lastBands}, {848, lastCourses}})
        for (const auto& [k, counts] : list)
            r.stats(block, k, counts);
    return r.bytes();
}
QByteArray trainer(const char* code, const char* name, const char* given, const char* kind, const char* thisNakayamaTurf,
                   const char* lastNakayamaDirt)
{
    Record r(811);
    r.at(1, code).at(12, name).at(28, given).at(70, kind);
    for (int block : {348, 594})
        r.zeroStats(block, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    r.stats(348, 9, thisNakayamaTurf).stats(594, 10, lastNakayamaDirt);
    return r.bytes();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of the data root once the three files are imported: at once, or in batches one after
// another (each a list of "results", "third", "payouts").
struct Imported {
    QTemporaryDir outer;
    QString dir = outer.path() + u"/root/"_s;
    QJsonObject summary; // of the last import
    int exitCode = -1;   // the first that is not 0, else 0
    explicit Imported(const QList<QStringList>& batches = {{u"payouts"_s, u"third"_s, u"results"_s}})
    {
        for (const char* sub : {"lzh", "開催場", "成績"})
            QDir().mkpath(dir + u8(sub));
        model::writeBytes(outer.filePath(u"results.csv"_s), "\xEF\xBB\xBF" + QByteArray(ResultsCsv));
        model::writeBytes(outer.filePath(u"third.csv"_s), cp932::encode(u8(ThirdDayCsv)));
        model::writeBytes(outer.filePath(u"payouts.csv"_s), PayoutsCsv);
        for (const QStringList& batch : batches) {
            QStringList args{u"import-csv"_s, u"--root"_s, dir, u"--json"_s};
            for (const QString& f : batch)
                args << outer.filePath(f + u".csv");
            QProcess p;
            p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
            exitCode = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            summary = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
            if (exitCode != 0)
                return;
        }
    }
    QByteArray file(const char* path) const { return readAll(dir + u8(path)); }
};

// `file` as records of `size`, each against the expected one: a failure names the record and the
// first position that differs.
void compareRecords(const QByteArray& file, const std::vector<QByteArray>& expected, int size, const char* what)
{
    QCOMPARE(file.size(), qsizetype(expected.size()) * size);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QByteArray got = file.mid(qsizetype(i) * size, size);
        qsizetype at = 0;
        while (at < size && got[at] == expected[i][at])
            ++at;
        QVERIFY2(at == size, qPrintable(u"%1, record %2, position %3: \"%4\", expected \"%5\""_s.arg(u8(what)).arg(i + 1).arg(at + 1)
                                            .arg(cp932::decode(got.mid(at, 24)), cp932::decode(expected[i].mid(at, 24)))));
    }
}

// The export's rows of the root, every column written out by hand (docs/csv.md): the race, then
// the runner. The race's グレードコード, 勝ちタイム and, for the steeplechase, 条件コード come from
// the first later horse file that holds a run of it, a runner's 相手馬 and 過去走騎手 from its own
// run there; 単勝 only for a winner (its payout / 100); 増減 against the horse file's previous run.
const char* const Race1 = "200006050701,2000-12-23,06,中山,5,7,1,4歳以上500万下,,4歳以上500万下,,F,13,005,,ダート,右,24,1200,晴,良,4,";
const char* const Race2 = "200006050702,2000-12-23,06,中山,5,7,2,障害4歳以上未勝利,,障害4歳以上未勝利,,F,18,703,,障害,,51,3000,晴,良,2,";
const char* const Race3 = "200106010101,2001-01-06,06,中山,1,1,1,4歳以上900万下,,4歳以上900万下,,F,14,009,,芝,右,17,1600,晴,良,4,";
const char* const Race4 = "200106010301,2001-01-13,06,中山,1,3,1,初夢特別,,4歳以上900万下,,,14,009,,芝,右,17,2000,曇,稍重,4,";
const std::pair<const char*, const char*> ExportedRows[] = {
    {Race1, "1,1,1,アオゾラ,牡,4,1997,,,,,,青空商事,57.0,[東]岡本　聡,0001,[東]佐藤　稔,0101,1:12.5,,,3,2,37.0,2.5,1,480,,1:12.5,クロカゼ,岡本　聡,"},
    {Race1, "3,2,2,ベニバナ,牝,4,1997,,,,,,紅商事,55.0,[西]松田　健,0002,[西]田中修,0102,1:12.9,,,1,1,38.0,,2,452,,1:12.5,アオゾラ,松田　健,"},
    {Race1, "2,3,3,クロカゼ,牡,5,1996,,,,,,黒風,57.0,[外]Ｍ．ケリガン,0003,[東]佐藤　稔,0101,1:12.7,,,4,4,36.8,,3,500,,1:12.5,アオゾラ,Ｍ．ケリガン,"},
    {Race1, "4,4,4,シロガネ,セ,4,1997,,,,,,白金,57.0,山本光,0004,[西]田中修,0102,1:13.5,,,2,3,38.5,,4,470,,1:12.5,アオゾラ,山本光,"},
    {Race2, "1,1,1,ミドリヤマ,牡,6,1995,,,,,,緑山,60.0,山本光,0004,[東]佐藤　稔,0101,3:25.1,1,1,1,1,40.2,1.8,1,490,,3:25.1,ハヤテ,山本光,"},
    {Race2, "2,2,2,ハヤテ,牡,5,1996,,,,,,疾風,60.0,[東]岡本　聡,0001,[西]田中修,0102,3:26.0,2,2,2,2,41.0,,2,476,,3:25.1,,,"},
    {Race3, "1,1,1,アオゾラ,牡,4,1997,,,,,,青空商事,57.0,[東]岡本　聡,0001,[東]佐藤　稔,0101,1:34.5,,,2,2,34.8,3.0,1,482,+2,1:34.5,ベニバナ,岡本　聡,"},
    {Race3, "1,2,2,ベニバナ,牝,4,1997,,,,,,紅商事,55.0,[西]松田　健,0002,[西]田中修,0102,1:34.5,,,3,3,34.6,5.0,2,450,-2,1:34.5,アオゾラ,松田　健,"},
    {Race3, ",3,3,クロカゼ,牡,5,1996,,,,,,黒風,57.0,[外]Ｍ．ケリガン,0003,[東]佐藤　稔,0101,,,,,,,,4,502,+2,1:34.5,,,"},
    {Race3, "3,4,4,ミドリヤマ,牡,6,1995,,,,,,緑山,57.0,山本光,0004,[東]佐藤　稔,0101,1:34.9,,,1,1,35.4,,3,468,-22,1:34.5,,,"},
    {Race4, "2,1,1,アオゾラ,牡,4,1997,,,,,,,57.0,[東]岡本　聡,0001,[東]佐藤　稔,0101,2:02.0,2,2,2,2,35.0,,1,484,+2,,,,"},
    {Race4, "1,2,2,ベニバナ,牝,4,1997,,,,,,,55.0,[西]松田　健,0002,[西]田中修,0102,2:01.8,1,1,1,1,34.9,2.1,2,448,-2,,,,"},
    {Race4, "3,3,3,クロカゼ,牡,5,1996,,,,,,,57.0,[外]Ｍ．ケリガン,0003,[東]佐藤　稔,0101,2:02.3,,,4,3,35.2,,3,500,0,,,,"},
    {Race4, ",4,4,シロガネ,セ,4,1997,,,,,,,57.0,山本光,0004,[西]田中修,0102,,,,,,,,,,,,,,"},
};
const char* const ExportedPayouts =
    "200006050701,単勝,1,250\r\n200006050701,複勝,1,130\r\n200006050701,複勝,3,170\r\n200006050701,馬連,1-3,620\r\n"
    "200006050702,単勝,1,180\r\n"
    "200106010101,単勝,1,300\r\n200106010101,単勝,2,500\r\n200106010101,複勝,1,120\r\n200106010101,複勝,2,160\r\n"
    "200106010101,馬連,1-2,450\r\n"
    "200106010301,単勝,2,210\r\n200106010301,複勝,2,110\r\n200106010301,複勝,1,120\r\n200106010301,馬連,1-2,380\r\n";

// What the import must file, record by record.
struct Expected {
    const char* path;
    std::vector<QByteArray> records;
    int size;
    const char* what;
};
std::vector<Expected> expectedFiles()
{
    return {
        // 23 December 2000, 中山 5回7日: the old count of ages, so 4歳以上 is category 13 (class at
        // 90); dirt right-handed 24; the steeplechase 18 without a class, track 51.
        {"開催場/中山/5/00中山57.dat",
            {card("060057", "4歳以上500万下", "13", 90, "005", "1200", "24",
                  {{"1", "570", "0001", "0101"}, {"2", "550", "0002", "0102"}, {"1", "570", "0003", "0101"},
                   {"3", "570", "0004", "0102"}}),
             card("060057", "障害4歳以上未勝利", "18", 0, "", "3000", "51",
                  {{"1", "600", "0004", "0101"}, {"1", "600", "0001", "0102"}})},
            584, "card of 23 December"},
        {"成績/00中山57.sei",
            {results("060057", "01", "1223", "4歳以上500万下", "1", "1",
                      payouts("01    250", "00      0", "01    130", "03    170", "00      0", "0103     620"),
                      {{"1", "01", "1125", "570", "480", "00000302", "370", "01"},
                       {"2", "03", "1129", "550", "452", "00000101", "380", "02"},
                       {"3", "02", "1127", "570", "500", "00000404", "368", "03"},
                       {"4", "04", "1135", "570", "470", "00000203", "385", "04"}}),
             // No payouts: the win pays the winner's odds of 1.8.
             results("060057", "02", "1223", "障害4歳以上未勝利", "1", "1",
                     payouts("01    180", "00      0", "00      0", "00      0", "00      0", "0000       0"),
                     {{"1", "01", "3251", "600", "490", "01010101", "402", "01"},
                      {"2", "02", "3260", "600", "476", "02020202", "410", "02"}})},
            1323, "results of 23 December"},
        // Birth years from the age as the old era counted it: 4 in 2000 is born in 1997.
        {"開催場/中山/5/00中山57.ddt",
            {horse("アオゾラ", "青空商事", "97", {}, {}), horse("ベニバナ", "紅商事", "97", {}, {}),
             horse("クロカゼ", "黒風", "96", {}, {}), horse("シロガネ", "白金", "97", {}, {}),
             horse("ミドリヤマ", "緑山", "95", {}, {}), horse("ハヤテ", "疾風", "96", {}, {})},
            1825, "horses of 23 December"},

        // 6 January 2001, 中山 1回1日: ages counted from 0, so 4歳以上 is the old 5歳以上, category 14
        // (class at 93); turf right-handed 17. A dead heat of 1 and 2 (the second win entry), 3 did
        // not finish: no place, time, corners or last furlongs.
        {"開催場/中山/1/01中山11.dat",
            {card("060111", "4歳以上900万下", "14", 93, "009", "1600", "17",
                  {{"1", "570", "0001", "0101"}, {"2", "550", "0002", "0102"}, {"1", "570", "0003", "0101"},
                   {"1", "570", "0004", "0101"}})},
            584, "card of 6 January"},
        {"成績/01中山11.sei",
            {results("060111", "01", "0106", "4歳以上900万下", "1", "1",
                     payouts("01    300", "02    500", "01    120", "02    160", "00      0", "0102     450"),
                     {{"1", "01", "1345", "570", "482", "00000202", "348", "01"},
                      {"2", "01", "1345", "550", "450", "00000303", "346", "02"},
                      {"3", "00", "    ", "570", "502", "00000000", "   ", "04"},
                      {"4", "03", "1349", "570", "468", "00000101", "354", "03"}})},
            1323, "results of 6 January"},
        // The same horses a year older in the new count; each with its run of 23 December: the
        // winner's other horse the runner-up, the others' the winner; "3-2" for two corners is the
        // third and fourth. The steeplechase counts in no statistics.
        {"開催場/中山/1/01中山11.ddt",
            {horse("アオゾラ", "青空商事", "97", {{3, "001000000000"}, {21, "001000000000"}}, {A1}),
             horse("ベニバナ", "紅商事", "97", {{3, "000000001000"}, {21, "000000001000"}}, {B1}),
             horse("クロカゼ", "黒風", "96", {{3, "000001000000"}, {21, "000001000000"}}, {C1}),
             horse("ミドリヤマ", "緑山", "95", {}, {E1})},
            1825, "horses of 6 January"},

        // 13 January 2001, 中山 1回3日: the course "芝右2000m"; 4 scratched: a runner without a
        // place, time, body weight, odds or popularity. 3's corners only for the last two.
        {"開催場/中山/1/01中山13.dat",
            {card("060113", "初夢特別", "14", 93, "009", "2000", "17",
                  {{"1", "570", "0001", "0101"}, {"2", "550", "0002", "0102"}, {"1", "570", "0003", "0101"},
                   {"3", "570", "0004", "0102"}})},
            584, "card of 13 January"},
        {"成績/01中山13.sei",
            {results("060113", "01", "0113", "初夢特別", "2", "2",
                     payouts("02    210", "00      0", "02    110", "01    120", "00      0", "0102     380"),
                     {{"1", "02", "2020", "570", "484", "02020202", "350", "01"},
                      {"2", "01", "2018", "550", "448", "01010101", "349", "02"},
                      {"3", "03", "2023", "570", "500", "00000403", "352", "03"},
                      {"4", "00", "    ", "570", "   ", "00000000", "   ", "  "}})},
            1323, "results of 13 January"},
        // The run 3 did not finish is no past run; no owner column in this file.
        {"開催場/中山/1/01中山13.ddt",
            {horse("アオゾラ", "", "97", {{1, "001000000000"}, {3, "001000000000"}, {18, "001000000000"}, {21, "001000000000"}},
                   {A2, A1}),
             horse("ベニバナ", "", "97", {{1, "001000000000"}, {3, "000000001000"}, {18, "001000000000"}, {21, "000000001000"}},
                   {B2, B1}),
             horse("クロカゼ", "", "96", {{3, "000001000000"}, {21, "000001000000"}}, {C1}),
             horse("シロガネ", "", "97", {{3, "000000000001"}, {21, "000000000001"}}, {D1})},
            1825, "horses of 13 January"},

        // This year is 2001, the year of the latest day, last year 2000; 中山 turf is entry 9,
        // dirt 10; bands 1 turf to 1600 m, 2 dirt to 1600 m, 3 turf to 2200 m. A runner without
        // a place counts for nothing; the steeplechase in no entry. 山本光 has no affiliation in
        // any row (kind 0, his name whole), Ｍ．ケリガン is invited (one piece).
        {"kishu.dat",
            {jockey("0001", "岡本", "聡", "1", {{1, "001000000000"}, {3, "000001000000"}}, {{9, "001001000000"}},
                    {{2, "001000000000"}}, {{10, "001000000000"}}),
             jockey("0002", "松田", "健", "2", {{1, "001000000000"}, {3, "001000000000"}}, {{9, "002000000000"}},
                    {{2, "000000001000"}}, {{10, "000000001000"}}),
             jockey("0003", "Ｍ．ケリガン", "", "3", {{3, "000000001000"}}, {{9, "000000001000"}},
                    {{2, "000001000000"}}, {{10, "000001000000"}}),
             jockey("0004", "山本光", "", "0", {{1, "000000001000"}}, {{9, "000000001000"}},
                    {{2, "000000000001"}}, {{10, "000000000001"}})},
            1065, "jockeys"},
        // 田中修 is written without a blank: his name whole.
        {"chou.dat",
            {trainer("0101", "佐藤", "稔", "1", "001001002000", "001001000000"),
             trainer("0102", "田中修", "", "2", "002000000000", "000000001001")},
            811, "trainers"},
    };
}

} // namespace

class TstCsvDays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dayFiles()
    {
        const Imported root;
        QCOMPARE(root.exitCode, 0);
        QCOMPARE(root.summary[u"days_new"].toInt(), 3);
        QCOMPARE(root.summary[u"races"].toInt(), 4);
        QCOMPARE(root.summary[u"rows"].toInt(), 14 + 14);
        for (const Expected& e : expectedFiles())
            compareRecords(root.file(e.path), e.records, e.size, e.what);
    }

    // Imports add up to the same files: a later day first (its past runs and the people's years
    // come with the earlier days after it), or one file at a time.
    void importsAddUp_data()
    {
        QTest::addColumn<QList<QStringList>>("batches");
        QTest::newRow("the third day first") << QList<QStringList>{{u"third"_s}, {u"results"_s, u"payouts"_s}};
        QTest::newRow("a file at a time, payouts last") << QList<QStringList>{{u"results"_s}, {u"third"_s}, {u"payouts"_s}};
    }
    void importsAddUp()
    {
        QFETCH(QList<QStringList>, batches);
        const Imported root(batches);
        QCOMPARE(root.exitCode, 0);
        for (const Expected& e : expectedFiles())
            compareRecords(root.file(e.path), e.records, e.size, e.what);
    }

    void exported()
    {
        const Imported root;
        QCOMPARE(root.exitCode, 0);
        QTemporaryDir out;
        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"export-csv"_s, u"--root"_s, root.dir, u"--out"_s, out.path()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(readAll(out.filePath(u"results.csv"_s))).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 1 + int(std::size(ExportedRows)) + 1); // the header, the rows, the empty end
        const qsizetype columns = lines[0].split(u',').size();
        QCOMPARE(columns, 54);
        QStringList differ; // every cell that differs, "row, column: got, expected"
        for (std::size_t i = 0; i < std::size(ExportedRows); ++i) {
            const QString expected = u8(ExportedRows[i].first) + u8(ExportedRows[i].second);
            QCOMPARE(expected.split(u',').size(), columns); // the row as written here has every column
            const QStringList got = lines[qsizetype(i) + 1].split(u','), want = expected.split(u',');
            QCOMPARE(got.size(), columns);
            for (qsizetype c = 0; c < columns; ++c)
                if (got[c] != want[c])
                    differ << u"row %1, %2: \"%3\", expected \"%4\""_s.arg(i + 1).arg(lines[0].split(u',')[c], got[c], want[c]);
        }
        for (const QString& d : differ)
            qWarning("%s", qPrintable(d));
        QVERIFY2(differ.isEmpty(), "cells differ (listed above)");
        QCOMPARE(QString::fromUtf8(readAll(out.filePath(u"payouts.csv"_s))).section(u"\r\n"_s, 1), u8(ExportedPayouts));
    }
};

QTEST_GUILESS_MAIN(TstCsvDays)
#include "tst_csvdays.moc"
