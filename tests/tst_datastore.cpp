/*
 * Checks the readers of fixed-width CP932 records (race cards, horse files, results, jockeys and
 * trainers, standard times, settings files) and the functions that turn stored codes into text.
 * Most reader tests build a record with RecordBuffer at a field's own position, write it through
 * Scratch to a real file and compare what the reader returns. Because writer and reader then share
 * the field tables, a few tests lay bytes out at literal positions instead. The code-table tests
 * need no file and compare exact strings, blanks and character widths included. The last tests use
 * a directory as the data root, since settings paths and the reference files are resolved from it.
 */
#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "datastore/settingsfile.h"
#include "datastore/standardtime.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "support/fixtureroot.h"
#include "model/recordbuffer.h"
#include "support/unblock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ts;
using fixture::RecordBuffer;

namespace {

// Stands in wherever a text depends on the race date but the date is not under test. It falls
// before the changes of 2000, 2001 and 2019, so category 11 reads 3歳指定 and class 015 reads 1500万以下
// under it.
constexpr era::DateKey Nineties = 19961005; // a day of the sample season

// A scratch file opened as a RecordFile.
struct Scratch {
    // The order of the members matters: they are destroyed in reverse, so the RecordFile goes
    // before the directory that holds its file is removed.
    QTemporaryDir dir;
    RecordFile file;
    // Returns a reference to the member, so the Scratch must outlive each use of the result. The
    // file name is fixed, so a second call would replace the file behind an earlier reference;
    // tests that need two images at once declare two Scratch objects. A failure aborts the whole
    // run, because no comparison after it would mean anything.
    const RecordFile& write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(u"f"_qs);
        QFile f(path);
        // A short write counts as a failure too; otherwise a test of truncated files could pass
        // for the wrong reason.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        // Closing flushes QFile's buffer. Without it the RecordFile, which opens the same path on
        // its own, could see a shorter file.
        f.close();
        if (!file.open(path))
            qFatal("cannot open fixture");
        return file;
    }
};

// A card file whose races have the given field sizes.
QByteArray cardBytes(const QList<int>& runners)
{
    QByteArray all;
    for (int n : runners) {
        RecordBuffer r(card::RecordSize);
        r.put(card::Course, u"05"_qs);
        r.putNumber(card::Runners, n);
        all += r.bytes();
    }
    return all;
}

// Builds one jockey or trainer record; the layout passed in decides the positions and the record
// size, so one helper serves both files. The arguments are UTF-8 and go through fromUtf8 so that
// Japanese names are put as characters, not as raw bytes.
QByteArray person(const people::Layout& l, const char* code, const char* family, const char* given, const char* kind)
{
    RecordBuffer r(l.recordSize);
    r.put(l.code, QString::fromUtf8(code));
    r.put(l.name, QString::fromUtf8(family));
    r.put(l.givenName, QString::fromUtf8(given));
    r.put(l.kind, QString::fromUtf8(kind));
    return r.bytes();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data is run only to
// supply the rows of the test it is named after. Columns are fetched by name and type, so a
// changed addColumn needs the matching QFETCH changed with it.
class TstDatastore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two lookups differ only in their fallback: for a code outside 01 to 10 the view gives 他場
    // and the other an empty string. Both compare the code as text, so " 5" is unknown here.
    void racecourseNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("view");   // compared as text
        QTest::addColumn<QString>("orEmpty");
        QTest::newRow("01") << u"01"_qs << u8("札幌") << u8("札幌");
        QTest::newRow("05") << u"05"_qs << u8("東京") << u8("東京");
        QTest::newRow("10") << u"10"_qs << u8("小倉") << u8("小倉");
        QTest::newRow("12") << u"12"_qs << u8("他場") << QString();
        QTest::newRow("blank-led 5") << u" 5"_qs << u8("他場") << QString();
        QTest::newRow("empty") << QString() << u8("他場") << QString();
    }
    void racecourseNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, view);
        QFETCH(QString, orEmpty);
        QCOMPARE(racecourseName(code), view);
        QCOMPARE(racecourseNameOrEmpty(code), orEmpty);
    }

    void racecourseByNumber()
    {
        // The unpacking windows compare the code as a number.
        QCOMPARE(racecourseNameByNumber(parseNumber(" 5")), u8("東京"));
        QCOMPARE(racecourseNameByNumber(parseNumber("05")), u8("東京"));
        QCOMPARE(racecourseNameByNumber(parseNumber("12")), u8("他場"));
        QCOMPARE(racecourseNameByNumber(parseNumber("x1")), u8("他場"));
        // The table is indexed from 0 and the codes from 01, so index 8 is the ninth racecourse.
        QCOMPARE(racecourses()[8].button, "Hansin");
    }

    // The card wording has full-width digits and the board wording half-width ones. The odd blanks
    // are part of the expected text: 障害 begins with a full-width blank in both wordings and ends
    // with a half-width one on the board only, while アラブ begins with a full-width blank on the
    // card and a half-width one on the board.
    void categories_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("board");
        QTest::newRow("11") << u"11"_qs << u8("３歳指定") << u8("3歳指定");
        QTest::newRow("12") << u"12"_qs << u8("４歳指定") << u8("4歳指定");
        QTest::newRow("13") << u"13"_qs << u8("４歳以上") << u8("4歳以上");
        QTest::newRow("14") << u"14"_qs << u8("５歳以上") << u8("5歳以上");
        QTest::newRow("18") << u"18"_qs << u8("　障害") << u8("　障害 ");
        QTest::newRow("19") << u"19"_qs << u8("　障害") << u8("　障害 ");
        QTest::newRow("15 arab") << u"15"_qs << u8("　アラブ") << u8(" アラブ");
        // Blanks are a category not filed (a CSV without a condition): nothing, not a fact.
        QTest::newRow("blank none") << u"  "_qs << QString() << QString();
    }
    void categories()
    {
        QFETCH(QString, code);
        QFETCH(QString, card);
        QFETCH(QString, board);
        QCOMPARE(categoryText(code, Wording::Card, Nineties), card);
        QCOMPARE(categoryText(code, Wording::Board, Nineties), board);
    }

    // From 2001 the categories count ages from 0 at birth, as the ages do; the rest stays.
    void categoriesByEra_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("board");
        QTest::newRow("11 in 2000") << u"11"_qs << 20001224 << u8("３歳指定") << u8("3歳指定");
        QTest::newRow("11 in 2001") << u"11"_qs << 20010106 << u8("２歳") << u8("2歳");
        // A key whose month and day are 00 still carries its year: 20010000 is greater than any
        // day of 2000, so the new wording applies.
        QTest::newRow("11 in 2001, day unknown") << u"11"_qs << 20010000 << u8("２歳") << u8("2歳");
        QTest::newRow("12 in 2020") << u"12"_qs << 20200105 << u8("３歳") << u8("3歳");
        QTest::newRow("13 in 2000") << u"13"_qs << 20000101 << u8("４歳以上") << u8("4歳以上");
        QTest::newRow("13 in 2020") << u"13"_qs << 20200105 << u8("３歳以上") << u8("3歳以上");
        QTest::newRow("14 in 2020") << u"14"_qs << 20200105 << u8("４歳以上") << u8("4歳以上");
        QTest::newRow("18 in 2020") << u"18"_qs << 20200105 << u8("　障害") << u8("　障害 ");
        QTest::newRow("15 in 2020") << u"15"_qs << 20200105 << u8("　アラブ") << u8(" アラブ");
        // A date of 0 means unknown and keeps the wording used before 2001.
        QTest::newRow("11 without a date") << u"11"_qs << 0 << u8("３歳指定") << u8("3歳指定");
    }
    void categoriesByEra()
    {
        QFETCH(QString, code);
        QFETCH(int, date);
        QFETCH(QString, card);
        QFETCH(QString, board);
        QCOMPARE(categoryText(code, Wording::Card, date), card);
        // For categories the results wording is the card's. Classes differ: there the results have
        // full-width digits of their own.
        QCOMPARE(categoryText(code, Wording::Results, date), card);
        QCOMPARE(categoryText(code, Wording::Board, date), board);
    }

    // The category decides which class codes are valid, so the same code can have a name under one
    // and none under another: 015 is 1500万以下 under 12 but empty under 11, and 701 is 新馬 under 13
    // but empty under 14. An invalid or unknown pair gives an empty string, not a fallback text.
    void classes_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("results");
        QTest::newRow("11 005") << u"11"_qs << u"005"_qs << u8("500万以下") << u8("５００万以下");
        QTest::newRow("11 015 invalid at 87") << u"11"_qs << u"015"_qs << QString() << QString();
        QTest::newRow("12 015") << u"12"_qs << u"015"_qs << u8("1500万以下") << u8("１５００万以下");
        QTest::newRow("13 701") << u"13"_qs << u"701"_qs << u8("新馬") << u8("新馬");
        QTest::newRow("14 701 invalid at 93") << u"14"_qs << u"701"_qs << QString() << QString();
        QTest::newRow("14 999") << u"14"_qs << u"999"_qs << u8("オープン") << u8("オープン");
        QTest::newRow("13 703") << u"13"_qs << u"703"_qs << u8("未勝利") << u8("未勝利");
        QTest::newRow("12 702") << u"12"_qs << u"702"_qs << u8("未出走") << u8("未出走");
        QTest::newRow("13 009") << u"13"_qs << u"009"_qs << u8("900万以下") << u8("９００万以下");
        QTest::newRow("18 999 steeplechase") << u"18"_qs << u"999"_qs << QString() << QString();
        QTest::newRow("13 unknown") << u"13"_qs << u"123"_qs << QString() << QString();
    }
    void classes()
    {
        QFETCH(QString, category);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, results);
        QCOMPARE(classText(category, code, Wording::Card, Nineties), text);
        // Card and board share one class text, so a single column serves both.
        QCOMPARE(classText(category, code, Wording::Board, Nineties), text);
        QCOMPARE(classText(category, code, Wording::Results, Nineties), results);
    }

    // The names of the bands at each renaming; the validity of a code for its field stays.
    void classesByDate_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("text");    // card and board
        QTest::addColumn<QString>("results"); // result details
        QTest::addColumn<QString>("past");    // horse details and the past-run window
        QTest::newRow("015 in 1999") << u"015"_qs << 19991231 << u8("1500万以下") << u8("１５００万以下") << u8("1500万");
        QTest::newRow("015 in 2000") << u"015"_qs << 20000101 << u8("1600万以下") << u8("１６００万以下") << u8("1600万");
        QTest::newRow("009 in 2001") << u"009"_qs << 20011231 << u8("900万以下") << u8("９００万以下") << u8("900万");
        QTest::newRow("009 in 2002") << u"009"_qs << 20020105 << u8("1000万以下") << u8("１０００万以下") << u8("1000万");
        QTest::newRow("005 on 31 May 2019") << u"005"_qs << 20190531 << u8("500万以下") << u8("５００万以下") << u8("500万");
        QTest::newRow("005 on 1 June 2019") << u"005"_qs << 20190601 << u8("1勝クラス") << u8("１勝クラス") << u8("1勝");
        QTest::newRow("009 in 2020") << u"009"_qs << 20200105 << u8("2勝クラス") << u8("２勝クラス") << u8("2勝");
        QTest::newRow("015 in 2020") << u"015"_qs << 20200105 << u8("3勝クラス") << u8("３勝クラス") << u8("3勝");
        // 20190000 is below 20190601, so a day known only by its year takes the name from before
        // the change within that year.
        QTest::newRow("015 in 2019, day unknown") << u"015"_qs << 20190000 << u8("1600万以下") << u8("１６００万以下") << u8("1600万");
        QTest::newRow("701 in 2020") << u"701"_qs << 20200105 << u8("新馬") << u8("新馬") << u8("新馬");
        QTest::newRow("999 in 2020") << u"999"_qs << 20200105 << u8("オープン") << u8("オープン") << u8("オープン");
        // An unknown date gives the name of the 1990s, not the oldest one. Comparing 0 as if it
        // were an early date would give 1400万以下, the name of 1986, so it has to be treated apart.
        QTest::newRow("015 without a date") << u"015"_qs << 0 << u8("1500万以下") << u8("１５００万以下") << u8("1500万");
        QTest::newRow("009 in April 1984") << u"009"_qs << 19840415 << u8("800万以下") << u8("８００万以下") << u8("800万");
        QTest::newRow("015 in 1986") << u"015"_qs << 19860105 << u8("1400万以下") << u8("１４００万以下") << u8("1400万");
        QTest::newRow("005 in 1989") << u"005"_qs << 19891231 << u8("400万以下") << u8("４００万以下") << u8("400万");
        QTest::newRow("005 in 1990") << u"005"_qs << 19900106 << u8("500万以下") << u8("５００万以下") << u8("500万");
        // A class filed by its amount keeps its name at every date.
        QTest::newRow("803 in 1986") << u"803"_qs << 19860105 << u8("300万以下") << u8("３００万以下") << u8("300万");
        QTest::newRow("812 in 2020") << u"812"_qs << 20200105 << u8("1200万以下") << u8("１２００万以下") << u8("1200万");
        QTest::newRow("003: no class") << u"003"_qs << 19860105 << QString() << QString() << QString();
    }
    void classesByDate()
    {
        QFETCH(QString, code);
        QFETCH(int, date);
        QFETCH(QString, text);
        QFETCH(QString, results);
        QFETCH(QString, past);
        QCOMPARE(classText(u"13"_qs, code, Wording::Card, date), text);
        QCOMPARE(classText(u"12"_qs, code, Wording::Board, date), text);
        QCOMPARE(classText(u"12"_qs, code, Wording::Results, date), results);
        // The second argument is the track. Track 11 is turf and leaves the class text alone; a
        // steeplechase track such as 51 replaces it with 障害, as smallTables shows for class 999.
        QCOMPARE(horseClassText(code, u"11"_qs, date), past);
        // For class 999 this function's text depends on the grade as well, so one expected column
        // cannot hold it; smallTables covers those cases.
        if (code != u"999")
            QCOMPARE(pastRunClassText(code, u"F"_qs, date), past);
        // "015" is no class of the youngest crop's races in any year.
        if (code == u"015")
            QCOMPARE(classText(u"11"_qs, code, Wording::Card, date), QString());
    }

    // The century rule at its edges and the dates built on it.
    void centuryRule_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("key"); // 0: no date
        QTest::addColumn<QString>("year"); // of the first two digits as a year field
        QTest::newRow("68 is 2068") << u"681231"_qs << 20681231 << u"2068"_qs;
        QTest::newRow("69 is 1969") << u"690101"_qs << 19690101 << u"1969"_qs;
        QTest::newRow("99 is 1999") << u"991231"_qs << 19991231 << u"1999"_qs;
        QTest::newRow("00 is 2000") << u"000101"_qs << 20000101 << u"2000"_qs;
        QTest::newRow("00 leap day") << u"000229"_qs << 20000229 << u"2000"_qs;
        QTest::newRow("96 no 30 February") << u"960230"_qs << 0 << u"1996"_qs;
        QTest::newRow("eight digits") << u"20200105"_qs << 20200105 << u"2020"_qs;
        // The key uses all four digits of the year, but the year column is made from the first two
        // characters alone. Here these are "19", which by the century rule is 2019 and not 1999.
        QTest::newRow("eight digits of the 1990s") << u"19991201"_qs << 19991201 << u"2019"_qs;
        QTest::newRow("seven digits") << u"2020010"_qs << 0 << u"2020"_qs;
        // A year that is not two digits is returned as it was read, with no century put before it.
        QTest::newRow("blank in the year") << u" 60105"_qs << 0 << u" 6"_qs;
    }
    void centuryRule()
    {
        QFETCH(QString, digits);
        QFETCH(int, key);
        QFETCH(QString, year);
        // Zero stands for no date here and cannot hide a real one, as a valid key has at least a
        // month and a day.
        QCOMPARE(era::dateKey(digits).value_or(0), key);
        QCOMPARE(era::yearText(digits.left(2)), year);
    }

    // Codes 11 to 16 are turf left-handed, 17 to 22 turf right-handed, 23 dirt left-handed and 24
    // dirt right-handed. The rows take the ends of each range and the code just past the last one,
    // 25. Each wording pads in its own way, and the blanks are compared too.
    void tracksAndRules_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("surface");
        QTest::newRow("11") << u"11"_qs << u8("芝左") << u8("芝  左") << u8(" 芝   左") << int(Surface::Turf);
        QTest::newRow("16") << u"16"_qs << u8("芝左") << u8("芝  左") << u8(" 芝   左") << int(Surface::Turf);
        QTest::newRow("17") << u"17"_qs << u8("芝右") << u8("芝  右") << u8(" 芝   右") << int(Surface::Turf);
        QTest::newRow("22") << u"22"_qs << u8("芝右") << u8("芝  右") << u8(" 芝   右") << int(Surface::Turf);
        QTest::newRow("23") << u"23"_qs << u8("ダ左") << u8("ﾀﾞｰﾄ左") << u8("ダート左") << int(Surface::Dirt);
        QTest::newRow("24") << u"24"_qs << u8("ダ右") << u8("ﾀﾞｰﾄ右") << u8("ダート右") << int(Surface::Dirt);
        QTest::newRow("25") << u"25"_qs << QString() << QString() << QString() << int(Surface::Other);
        QTest::newRow("51") << u"51"_qs << QString() << QString() << QString() << int(Surface::Other);
        QTest::newRow("1") << u"1 "_qs << QString() << QString() << QString() << int(Surface::Other);
        // Inside "11" to "22" as text, but only two digits are a track.
        QTest::newRow("1A") << u"1A"_qs << QString() << QString() << QString() << int(Surface::Other);
        QTest::newRow("2 blank") << u"2 "_qs << QString() << QString() << QString() << int(Surface::Other);
        // Full-width digits also count as digits in Unicode, so a check that is not limited to
        // ASCII would take this for track 12.
        QTest::newRow("full-width 12") << u8("１２") << QString() << QString() << QString() << int(Surface::Other);
    }
    void tracksAndRules()
    {
        QFETCH(QString, track);
        QFETCH(QString, card);
        QFETCH(QString, board);
        QFETCH(QString, results);
        QFETCH(int, surface);
        QCOMPARE(trackText(track, Wording::Card), card);
        QCOMPARE(trackText(track, Wording::Board), board);
        QCOMPARE(trackText(track, Wording::Results), results);
        QCOMPARE(int(surfaceOf(track)), surface);
    }

    void smallTables()
    {
        QCOMPARE(weightRuleText(u"1"_qs, Wording::Card), u8("ハンデ"));
        QCOMPARE(weightRuleText(u"1"_qs, Wording::Board), u8("ﾊﾝﾃﾞ"));
        QCOMPARE(weightRuleText(u"4"_qs, Wording::Board), u8("定量"));
        QCOMPARE(weightRuleText(u"5"_qs, Wording::Card), QString());
        QCOMPARE(sexText(u"3"_qs), u8("騙"));
        // An unknown sex gives two half-width blanks, unlike the other tables here, which give an
        // empty string.
        QCOMPARE(sexText(u"0"_qs), u"  "_qs);
        QCOMPARE(coatShort(4), u8("黒鹿"));
        QCOMPARE(coatShort(12), QString());
        QCOMPARE(coatLong(u"04"_qs), u8("黒鹿毛"));
        QCOMPARE(coatLong(u"12"_qs), QString());
        // coatShort takes a number but coatLong the two-character code as stored, so a blank-led 4
        // does not match "04".
        QCOMPARE(coatLong(u" 4"_qs), QString());
        QCOMPARE(weatherText(u"4"_qs), u8("小雨"));
        QCOMPARE(weatherText(u"7"_qs), QString());
        QCOMPARE(goingText(u"2"_qs), u8("稍重"));
        QCOMPARE(goingShort(u"2"_qs), u8("梢"));
        QCOMPARE(goingShort(u"4"_qs), u8("不"));
        QCOMPARE(horseClassText(u"999"_qs, u"51"_qs, Nineties), u8("障害"));
        QCOMPARE(horseClassText(u"005"_qs, u"11"_qs, Nineties), u8("500万"));
        QCOMPARE(horseGradeText(u"F"_qs), u8("平場"));
        QCOMPARE(horseGradeText(u"D"_qs), u8("ＯＰ"));
        // For class 999 the grade chooses the text: E gives 特別競争, while D and the unknown X give
        // オープン. An unknown class stays empty with a grade present.
        QCOMPARE(pastRunClassText(u"999"_qs, u"E"_qs, Nineties), u8("特別競争"));
        QCOMPARE(pastRunClassText(u"999"_qs, u"X"_qs, Nineties), u8("オープン"));
        QCOMPARE(pastRunClassText(u"999"_qs, u"D"_qs, Nineties), u8("オープン"));
        QCOMPARE(pastRunClassText(u"123"_qs, u"A"_qs, Nineties), QString());
        QCOMPARE(pastRunTrackText(u"23"_qs), u8("ダ左"));
        QCOMPARE(pastRunTrackText(u"51"_qs), u8("障害"));
        QCOMPARE(winGradeText(u"_"_qs), u8("一般"));
        QCOMPARE(winGradeText(u"F"_qs), QString());
        QCOMPARE(affiliationText(u"3"_qs), u8("招待"));
        QCOMPARE(affiliationText(u"4"_qs), QString());
    }

    void raceCardFields()
    {
        RecordBuffer r(card::RecordSize);
        r.put(card::Course, u"06"_qs);
        r.put(card::Year, u"96"_qs);
        r.put(card::Kai, u"3"_qs);
        r.put(card::Nithi, u"5"_qs);
        r.put(card::RaceName, u8("有馬記念グランプリ"));
        r.put(card::Category, u"14"_qs);
        r.put(card::WeightRule, u"4"_qs);
        // The two class fields hold different codes on purpose: a reader that ignored the category
        // would return 005 and fail the comparison below.
        r.put(card::Class11, u"005"_qs);
        r.put(card::Class14, u"999"_qs);
        r.putNumber(card::Distance, 2500);
        r.put(card::Track, u"17"_qs);
        r.putNumber(card::Runners, 16);
        r.put(card::Sex, u"2"_qs, card::entryBase(1, 16));
        r.putNumber(card::Weight, 555, card::entryBase(1, 16));
        r.put(card::JockeyCode, u"0123"_qs, card::entryBase(1, 16));
        r.put(card::TrainerCode, u"4567"_qs, card::entryBase(1, 16));
        Scratch s;
        const RecordFile& f = s.write(r.bytes());
        const auto h = card::readHeader(f, 1);
        QCOMPARE(h.course, u"06"_qs);
        QCOMPARE(h.name, u8("有馬記念グランプリ") + u"   "_qs); // 12 characters: padded with half-width blanks
        QCOMPARE(h.classCode, u"999"_qs); // category 14 reads position 93
        QCOMPARE(h.distance, u"2500"_qs);
        QCOMPARE(h.runners, 16);
        // A second field over the same bytes that stops after seven characters: 有馬記念グラン of the
        // nine stored.
        QCOMPARE(f.text(card::RaceName7, card::raceBase(1)), u8("有馬記念グラン"));
        const auto e = card::readEntry(f, 1, 16);
        QCOMPARE(e.sex, u"2"_qs);
        QCOMPARE(e.weight, u"555"_qs);
        // The weight is stored in tenths of a kilogram without a point, so 555 is 55 and 5, that
        // is 55.5 kg.
        QCOMPARE(e.weightKg + u'.' + e.weightTenths, u"55.5"_qs);
        QCOMPARE(e.jockeyCode, u"0123"_qs);
        QCOMPARE(e.trainerCode, u"4567"_qs);
        // The trainer code has four bytes and Field positions count from 1, hence the 3 added to
        // reach its last byte. By the byte positions of recordsLaidOutByHand, entry 18 starts at
        // 178 + 17 * 23 = 569 and its trainer code ends 13 bytes later, at 582, inside the record
        // of 584.
        QCOMPARE(card::entryBase(1, 18) + card::TrainerCode.pos + 3, 582); // entry 18 ends at 582
    }

    // The horse file holds one record for each runner of the day, in the order of races and horse
    // numbers, so an index is the sum of the fields before the race plus the horse number less
    // one. With 16, 14 and 12 runners, race 2 number 14 is 16 + 13 = 29 and race 3 number 1 is 16
    // + 14 = 30.
    void horseRecordIndex()
    {
        Scratch s;
        const RecordFile& f = s.write(cardBytes({16, 14, 12}));
        QCOMPARE(card::horseIndex(f, 1, 1), 0);
        QCOMPARE(card::horseIndex(f, 3, 1), 30);
        QCOMPARE(card::horseIndex(f, 2, 14), 29);
        // Records are 1825 bytes long and the first past run starts at position 638 of its record.
        QCOMPARE(horse::runBase(30, 1) + horse::RunCourse.pos, 30 * 1825 + 638);
    }

    void racesPresent_data()
    {
        QTest::addColumn<int>("races");
        QTest::addColumn<QList<bool>>("present"); // races 9 to 12
        QTest::newRow("8 races") << 8 << QList<bool>{false, false, false, false};
        QTest::newRow("9 races") << 9 << QList<bool>{true, false, false, false};
        QTest::newRow("11 races") << 11 << QList<bool>{true, true, true, false};
        QTest::newRow("12 races") << 12 << QList<bool>{true, true, true, true};
    }
    void racesPresent()
    {
        QFETCH(int, races);
        QFETCH(QList<bool>, present);
        Scratch s;
        const RecordFile& f = s.write(cardBytes(QList<int>(races, 10)));
        // The smallest file among the rows has eight races, so this loop says nothing about a
        // shorter card.
        for (int r = 1; r <= 8; ++r)
            QVERIFY(card::boardHasRace(f, r));
        for (int r = 9; r <= 12; ++r)
            QCOMPARE(card::boardHasRace(f, r), present[r - 9]);
        QVERIFY(!card::boardHasRace(f, 13));
    }

    void truncatedAndForeignCards()
    {
        // A card cut inside race 2 and a record of garbage: defaults, no out-of-range read.
        Scratch s;
        QByteArray bytes = cardBytes({12, 10}).left(card::RecordSize + 100);
        // "x9" is not a number, so the runner count of race 2 is read as 0 instead of as 9.
        bytes.replace(card::RecordSize + card::Runners.pos - 1, 2, "x9");
        const RecordFile& f = s.write(bytes);
        QCOMPARE(card::runnersOf(f, 2), 0);
        QCOMPARE(card::runnersOf(f, 5), 0);
        const auto h = card::readHeader(f, 7);
        QCOMPARE(h.runners, 0);
        // A name beyond the end of the file is empty, not the twelve blanks that an unwritten
        // field inside the file would give.
        QCOMPARE(h.name, QString());
        QCOMPARE(card::readEntry(f, 2, 18).jockeyCode, QString());
        // Race 1 has 12 runners, race 2 an unreadable count and race 3 is not in the file; the
        // last two add nothing, so the index is 12 + 0 + 0.
        QCOMPARE(card::horseIndex(f, 4, 1), 12);

        Scratch big;
        const RecordFile& g = big.write(cardBytes({99}));
        QCOMPARE(card::runnersOf(g, 1), 18); // never more entries than a record holds
    }

    void horseFields()
    {
        RecordBuffer r(horse::RecordSize);
        r.put(horse::Name, u8("サクラローレル"));
        r.put(horse::Coat, u"03"_qs);
        r.put(horse::Dam, u8("ローラローラ"));
        // A statistics block is four counts of three digits, at offsets 0, 3, 6 and 9 from its
        // base. All four values differ, so that two swapped fields show.
        r.putNumber(digits(0, 3), 3, horse::statsBase(0, 18));
        r.putNumber(digits(3, 3), 2, horse::statsBase(0, 18));
        r.putNumber(digits(6, 3), 1, horse::statsBase(0, 18));
        r.putNumber(digits(9, 3), 4, horse::statsBase(0, 18));
        const qint64 run2 = horse::runBase(0, 2);
        r.put(horse::RunOtherHorse, u8("ﾏﾔﾉﾄｯﾌﾟｶﾞﾝ"), run2);
        r.put(horse::RunJockey, u8("ﾖｺﾔﾏﾉﾘﾋﾛ"), run2);
        r.put(horse::RunTime, u"1342"_qs, run2);
        Scratch s;
        const RecordFile& f = s.write(r.bytes());
        QCOMPARE(f.text(horse::Name), u8("サクラローレル") + u"  "_qs);
        QCOMPARE(f.text(horse::Dam).trimmed(), u8("ローラローラ"));
        QCOMPARE(horse::counts(f, horse::statsBase(0, 18)), (std::array<int, 4>{3, 2, 1, 4}));
        QCOMPARE(horse::counts(f, horse::statsBase(0, 1)), (std::array<int, 4>{0, 0, 0, 0})); // blanks read 0
        // In half-width kana a voicing mark is a character of its own, so ﾏﾔﾉﾄｯﾌﾟｶﾞﾝ has ten and
        // the nine-character field loses the final ﾝ. The seven-character jockey field below drops
        // the ﾛ in the same way.
        QCOMPARE(f.text(horse::RunOtherHorse9, run2), u8("ﾏﾔﾉﾄｯﾌﾟｶﾞﾝ").left(9));
        QCOMPARE(f.text(horse::RunJockey7, run2), u8("ﾖｺﾔﾏﾉﾘﾋ"));
        // The four digits of a time are one for the minute, two for the seconds and one for the
        // tenths: 1342 is 1 minute 34.2 seconds.
        QCOMPARE(f.number(horse::RunTimeSec, run2).value_or(-1), 34);
        // A file that ends inside a run: the fields beyond it read as nothing.
        Scratch cut;
        // runBase counts from 0 and Field positions from 1, so this length keeps all bytes before
        // the body weight and none of it.
        const RecordFile& g = cut.write(r.bytes().left(int(run2 + horse::RunBodyWeight.pos - 1)));
        QVERIFY(g.eofAt(run2 + horse::RunBodyWeight.pos));
        QVERIFY(!g.number(horse::RunBodyWeight, run2));
        QCOMPARE(g.number(horse::RunTimeMin, run2).value_or(-1), 1);
    }

    // A past run read once for every window: each digit field both as read and as a number.
    void digitsRead_data()
    {
        // The column holds raw bytes because some rows are not valid CP932 and could not pass
        // through a QString unchanged.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("value"); // -1: no number
        QTest::newRow("digits") << QByteArray("055") << 55;
        QTest::newRow("leading blanks") << QByteArray("  7") << 7;
        QTest::newRow("letter") << QByteArray("1x2") << -1;
        // The full-width zero takes two bytes, so the three characters of this field cover four
        // bytes of the file. Neither way of reading may take it as a digit.
        QTest::newRow("full-width digit") << QByteArray("1" + cp932::encode(u8("０")) + "2") << -1;
        QTest::newRow("cut by the end") << QByteArray("12") << -1;
        QTest::newRow("lead byte at the end") << QByteArray("1\x82") << -1;
    }
    // A digit field reads as RecordFile::text and RecordFile::number read it.
    void digitsRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, value);
        Scratch s;
        const RecordFile& f = s.write(file);
        const Field field = digits(1, 3);
        const Digits d = Digits::read(f, field, 0);
        QCOMPARE(d.value.value_or(-1), value);
        // The value is compared with the expected number and then with RecordFile's own reading,
        // so the two ways of reading a digit field cannot drift apart, not even on damaged bytes.
        QCOMPARE(d.value, f.number(field));
        QCOMPARE(d.text(), f.text(field));
    }

    void pastRunRead()
    {
        RecordBuffer r(horse::RecordSize);
        const qint64 run3 = horse::runBase(0, 3);
        r.put(horse::RunCourse, u"06"_qs, run3);
        r.put(horse::RunTrack, u"1A"_qs, run3);
        r.put(horse::RunKai, u"4"_qs, run3);
        r.put(horse::RunMonth, u"09"_qs, run3);
        r.put(horse::RunDistance, u"1600"_qs, run3);
        r.put(horse::RunPlace, u"03"_qs, run3);
        r.put(horse::RunPopularity, u" 7"_qs, run3); // a leading blank still reads as a number
        r.put(horse::RunUmaBan, u"1x"_qs, run3);     // no number, shown as read
        r.put(horse::RunTime, u"1342"_qs, run3);
        r.put(horse::RunWeight, u"550"_qs, run3);
        // A stored 00 must come back as the value 0, while blanks give no value at all; callers
        // can tell the two apart only because value is optional. Run 2 further down checks the
        // blank case.
        r.put(horse::RunCorner[0], u"00"_qs, run3);
        r.put(horse::RunCorner[3], u"12"_qs, run3);
        r.put(horse::RunOtherHorse, u8("ﾏﾔﾉﾄｯﾌﾟｶﾞﾝ"), run3);
        r.put(horse::RunJockey, u8("ﾖｺﾔﾏﾉﾘﾋﾛ"), run3);
        r.put(horse::RunBodyWeight, u"480"_qs, run3);
        Scratch s;
        const RecordFile& f = s.write(r.bytes());
        const horse::PastRun p = horse::readPastRun(f, 0, 3);
        QCOMPARE(p.course, u"06"_qs);
        QCOMPARE(p.track, u"1A"_qs);
        QCOMPARE(p.kai.text(), u"4"_qs);
        QCOMPARE(p.month.text(), u"09"_qs);
        QCOMPARE(p.month.value, 9);
        QCOMPARE(p.distance.value, 1600);
        QCOMPARE(p.place.text(), u"03"_qs);
        QCOMPARE(p.place.value, 3);
        QCOMPARE(p.popularity.text(), u" 7"_qs);
        QCOMPARE(p.popularity.value, 7);
        QCOMPARE(p.umaBan.text(), u"1x"_qs);
        QVERIFY(!p.umaBan.value);
        QCOMPARE(p.time, u"1342"_qs);
        QCOMPARE(p.timeMin.value, 1);
        QCOMPARE(p.timeSec.value, 34);
        QCOMPARE(p.timeTenth.value, 2);
        QCOMPARE(p.weight.value, 550);
        // The same three bytes are read twice, once whole as 550 and once split into kilograms and
        // tenths.
        QCOMPARE(p.weightKg.text() + u',' + p.weightTenth.text(), u"55,0"_qs);
        QCOMPARE(p.corner[0].value, 0);
        QCOMPARE(p.corner[3].text(), u"12"_qs);
        QCOMPARE(p.bodyWeight.value, 480);
        QCOMPARE(cp932::decode(p.otherHorse9), u8("ﾏﾔﾉﾄｯﾌﾟｶﾞﾝ").left(9));
        QCOMPARE(cp932::decode(p.otherHorse).trimmed(), u8("ﾏﾔﾉﾄｯﾌﾟｶﾞﾝ"));
        QCOMPARE(cp932::decode(p.jockey7), u8("ﾖｺﾔﾏﾉﾘﾋ"));
        // Run 2 was never written: blanks, and no numbers.
        const horse::PastRun blank = horse::readPastRun(f, 0, 2);
        QCOMPARE(blank.place.text(), u"  "_qs);
        QVERIFY(!blank.place.value && !blank.distance.value && !blank.corner[0].value);
        // A file that ends inside the body weight: it reads as nothing, the fields before it still read.
        Scratch cut;
        // Here the cut keeps the first byte of the body weight, the 4 of 480. Its text is then
        // that single character, but a field cut short has no value, so 4 is never taken for a
        // weight. The jockey lies further on in the record and is empty.
        const RecordFile& g = cut.write(r.bytes().left(int(run3 + horse::RunBodyWeight.pos)));
        const horse::PastRun c = horse::readPastRun(g, 0, 3);
        QVERIFY(!c.bodyWeight.value);
        QCOMPARE(c.bodyWeight.text(), u"4"_qs);
        QCOMPARE(c.weight.value, 550);
        QVERIFY(c.jockey.isEmpty());
    }

    // Full-width names in the half-width fields of a past run (as a CSV import files them) read as
    // the field alone: 36 characters from offset 34 would take the winner's time at 70, 16 from 104
    // the popularity at 120.
    void pastRunNamesStayInTheirFields()
    {
        QByteArray record(1825, ' ');
        // The position 638 counts from 1 and offsets within a run from 0, hence the 1 taken off.
        // The offsets are literal so that the test does not rest on the field table it checks.
        const auto at = [&](int offset, const QByteArray& b) { record.replace(638 - 1 + offset, b.size(), b); };
        at(34, cp932::encode(u8("クロカゼ")));
        at(70, "1125");
        at(104, cp932::encode(u8("岡本　聡")));
        at(120, "01");
        Scratch s;
        const horse::PastRun p = horse::readPastRun(s.write(record), 0, 1);
        // The field is 36 bytes wide, not 36 characters: four full-width characters take 8 bytes
        // and leave 28 blanks. The jockey's 16 bytes hold four characters and 8 blanks by the same
        // count.
        QCOMPARE(cp932::decode(p.otherHorse), u8("クロカゼ") + QString(28, u' '));
        QCOMPARE(cp932::decode(p.jockey), u8("岡本　聡") + QString(8, u' '));
        QCOMPARE(p.winnerTime, u"1125"_qs);
        QCOMPARE(p.popularity.value, 1);
    }

    void resultLineRead()
    {
        RecordBuffer r(results::RecordSize);
        // Lines are addressed by race and horse number, not by finishing place; this is horse 5 of
        // race 1.
        const qint64 line = results::lineBase(1, 5);
        r.put(results::LineFrame, u"3"_qs, line);
        r.put(results::LinePlace, u"01"_qs, line);
        r.put(results::LineTime, u"1342"_qs, line);
        r.put(results::LineWeight, u"550"_qs, line);
        r.put(results::LineBodyWeight, u"480"_qs, line);
        r.put(results::LineCorner[0], u"00"_qs, line);
        r.put(results::LineCorner[2], u"07"_qs, line);
        r.put(results::LineLast3F, u"352"_qs, line);
        r.put(results::LinePopularity, u"ab"_qs, line);
        Scratch s;
        const RecordFile& f = s.write(r.bytes());
        const results::ResultLine l = results::readLine(f, 1, 5);
        QCOMPARE(l.frame.value, 3);
        QCOMPARE(l.place.text(), u"01"_qs);
        QCOMPARE(l.place.value, 1);
        QCOMPARE(l.timeMin.text() + u'.' + l.timeSec.text() + u'.' + l.timeTenth.text(), u"1.34.2"_qs);
        QCOMPARE(l.weight.text(), u"550"_qs);
        QCOMPARE(l.bodyWeight.value, 480);
        QCOMPARE(l.corner[0].value, 0);
        QCOMPARE(l.corner[2].text(), u"07"_qs);
        QCOMPARE(l.corner[2].value, 7);
        QVERIFY(!l.corner[1].value); // blanks
        QCOMPARE(l.last3FSec.text() + u'.' + l.last3FTenth.text(), u"35.2"_qs);
        // Text that is not a number is kept as read, so that a window can show it, while the value
        // stays empty.
        QCOMPARE(l.popularity.text(), u"ab"_qs);
        QVERIFY(!l.popularity.value);
        QVERIFY(!results::readLine(f, 2, 1).place.value); // beyond the file
    }

    void payouts()
    {
        RecordBuffer r(results::RecordSize);
        r.putNumber(results::WinHorse, 7);
        r.putNumber(results::WinPay, 340);
        // A horse number of 0 in a second slot means that there was no dead heat, and the entry is
        // left out: win has one element below although both slots are written. The second bracket
        // pair is marked absent in the same way.
        r.putNumber(results::Win2Horse, 0);
        for (int i = 0; i < 3; ++i) {
            r.putNumber(results::PlaceHorse[std::size_t(i)], i + 1);
            r.putNumber(results::PlacePay[std::size_t(i)], 100 + i);
        }
        r.putNumber(results::WakuA, 3);
        r.putNumber(results::WakuB, 5);
        r.putNumber(results::WakuPay, 1230);
        r.putNumber(results::Waku2A, 0);
        r.putNumber(results::UmaA, 4);
        r.putNumber(results::UmaB, 7);
        r.putNumber(results::UmaPay, 5680);
        r.putNumber(results::Uma2A, 7);
        r.putNumber(results::Uma2B, 9);
        r.putNumber(results::Uma2Pay, 4210);
        QByteArray day = r.bytes();
        // Two winners. The first has no pay written, which does not keep it out of the list: an
        // entry is judged by its horse number.
        RecordBuffer deadHeat(results::RecordSize);
        deadHeat.putNumber(results::WinHorse, 2);
        deadHeat.putNumber(results::Win2Horse, 5);
        deadHeat.putNumber(results::Win2Pay, 480);
        day += deadHeat.bytes();
        Scratch s;
        // The 200 blanks start a third record that stops before the place payouts, so race 3 must
        // give no result at all, not a partly filled one.
        const RecordFile& f = s.write(day + QByteArray(200, ' '));
        const auto p = results::readPayouts(&f, 1);
        QVERIFY(p);
        QCOMPARE(p->win.size(), 1u);
        // Pay is returned as the stored text with its leading zeros, seven digits for win, place
        // and bracket and eight for quinella.
        QCOMPARE(p->win[0].pay, u"0000340"_qs);
        QCOMPARE(p->place.size(), 3u);
        QCOMPARE(p->bracket.size(), 1u);
        QCOMPARE(p->quinella.size(), 2u);
        QCOMPARE(p->quinella[1].first + u'-' + p->quinella[1].second, u"07-09"_qs);
        QCOMPARE(p->quinella[0].pay, u"00005680"_qs);
        const auto two = results::readPayouts(&f, 2);
        QVERIFY(two);
        QCOMPARE(two->win.size(), 2u);
        QCOMPARE(two->win[1].first, u"05"_qs);
        QVERIFY(!results::readPayouts(&f, 3)); // the file ends inside record 3's payouts
        // A null file is accepted and means no payouts, so callers need not test for a missing
        // results file first.
        QVERIFY(!results::readPayouts(nullptr, 1));
    }

    // Records laid out by hand at the documented byte positions, so that a slip in the readers'
    // field tables cannot be copied into the fixture by the writers that share them.
    void recordsLaidOutByHand()
    {
        // Positions count from 1 as in the field tables, while QByteArray counts from 0. Each
        // replacement is as long as what it overwrites, so the record keeps its length and later
        // positions stay valid.
        auto at = [](QByteArray& record, int position, QByteArray bytes) { record.replace(position - 1, bytes.size(), bytes); };
        QByteArray race(584, ' ');
        at(race, 1, "05"); // racecourse, year, meeting, day
        at(race, 3, "96");
        at(race, 5, "3");
        at(race, 6, "1");
        at(race, 18, cp932::encode(u8("府中特別")));
        at(race, 81, "12"); // category 12: the class at 90
        at(race, 86, "1");
        // The class field of another category, given a different code, so that reading 87 instead
        // of 90 for category 12 would return 005.
        at(race, 87, "005");
        at(race, 90, "009");
        at(race, 99, "1600");
        at(race, 103, "17");
        at(race, 106, "16");
        // Entries are 23 bytes apart from position 178, so runner 2 starts at 201. The text is the
        // sex, a blank, 550, 0012, a blank and 3456.
        at(race, 178 + 23, "2 5500012 3456"); // runner 2: sex, weight 55.0, jockey, trainer
        Scratch c;
        const RecordFile& cardFile = c.write(race);
        const auto h = card::readHeader(cardFile, 1);
        QCOMPARE(QStringList({h.course, h.year, h.kai, h.nithi}), QStringList({u"05"_qs, u"96"_qs, u"3"_qs, u"1"_qs}));
        QCOMPARE(h.name, u8("府中特別        ")); // 12 characters
        QCOMPARE(QStringList({h.category, h.weightRule, h.classCode, h.distance, h.track}),
                 QStringList({u"12"_qs, u"1"_qs, u"009"_qs, u"1600"_qs, u"17"_qs}));
        QCOMPARE(h.runners, 16);
        const auto e = card::readEntry(cardFile, 1, 2);
        QCOMPARE(QStringList({e.sex, e.weight, e.jockeyCode, e.trainerCode}),
                 QStringList({u"2"_qs, u"550"_qs, u"0012"_qs, u"3456"_qs}));

        QByteArray result(1323, ' ');
        // Two digits of horse number and seven of pay, nine bytes in all; the second winner
        // therefore starts at 185, and the places at 203, 212 and 221 are also nine apart.
        at(result, 176, "070000340"); // win: horse 7, ¥340; no second winner
        at(result, 185, "000000000");
        at(result, 203, "070000150");
        at(result, 212, "040000120");
        at(result, 221, "110000460");
        // A bracket number has one digit, so a pair and its seven digits of pay again fill nine
        // bytes. A quinella has two numbers of two digits and eight of pay, twelve bytes, which
        // puts the second one at 275 + 12 = 287.
        at(result, 248, "350001230"); // bracket 3-5
        at(result, 257, "0");
        at(result, 275, "040700005680"); // quinella 4-7
        at(result, 287, "00");
        // Result lines are 52 bytes long and start at 386, so horse 4 is at 386 + 156 = 542. The
        // offsets added below count from 0 within the line.
        const int line4 = 386 + 3 * 52; // horse number 4
        at(result, line4, "3");
        at(result, line4 + 3, "02");
        // Split as 1, 34 and 5 for the time, 550 for the carried weight and 478 for the body
        // weight: ten bytes, which end right before the corners at offset 19 once offsets from 9
        // to 18 are used.
        at(result, line4 + 9, "1345550478");     // 1.34.5, 55.0 kg, 478 kg
        at(result, line4 + 19, "01020304");      // corners
        at(result, line4 + 30, "345");
        at(result, line4 + 50, "05");
        Scratch r;
        const RecordFile& resultsFile = r.write(result);
        const auto p = results::readPayouts(&resultsFile, 1);
        QVERIFY(p);
        QCOMPARE(p->win.size(), 1u);
        QCOMPARE(p->win[0].first + u' ' + p->win[0].pay, u"07 0000340"_qs);
        QCOMPARE(p->place.size(), 3u);
        QCOMPARE(p->place[2].first + u' ' + p->place[2].pay, u"11 0000460"_qs);
        QCOMPARE(p->bracket.size(), 1u);
        QCOMPARE(p->bracket[0].first + u'-' + p->bracket[0].second + u' ' + p->bracket[0].pay, u"3-5 0001230"_qs);
        QCOMPARE(p->quinella.size(), 1u);
        QCOMPARE(p->quinella[0].first + u'-' + p->quinella[0].second + u' ' + p->quinella[0].pay, u"04-07 00005680"_qs);
        const auto l = results::readLine(resultsFile, 1, 4);
        QCOMPARE(QStringList({l.frame.text(), l.place.text(), l.timeMin.text() + l.timeSec.text() + l.timeTenth.text(),
                              l.weight.text(), l.bodyWeight.text(), l.corner[0].text(), l.corner[3].text(),
                              l.last3FSec.text() + l.last3FTenth.text(), l.popularity.text()}),
                 QStringList({u"3"_qs, u"02"_qs, u"1345"_qs, u"550"_qs, u"478"_qs, u"01"_qs, u"04"_qs, u"345"_qs, u"05"_qs}));
    }

    void peopleLookup()
    {
        const QByteArray jockeys = person(people::Jockey, "0101", "武", "豊", "2")
                                   + person(people::Jockey, "0202", "岡部", "幸雄", "1")
                                   + person(people::Jockey, "0101", "松永", "幹夫", "2") // duplicate: the later wins
                                   + person(people::Jockey, "0303", "デザーモ", "", "3")
                                   + person(people::Jockey, "0404", "謎", "", "7")
                                   + person(people::Jockey, "0505", "半端", "", "1").left(500); // partial record
        Scratch s;
        const RecordFile& f = s.write(jockeys);
        // Six records were joined, but the last is cut to 500 bytes; only whole records are
        // counted, and code 0505 in the partial one is not found either.
        QCOMPARE(people::recordCount(f, people::Jockey), 5);
        // The result is a byte offset counted from 0, not an index: the third record starts at
        // twice the record size. The first record has the same code and must not be returned.
        QCOMPARE(people::find(f, people::Jockey, "0101").value_or(-1), 2 * people::Jockey.recordSize);
        QVERIFY(!people::find(f, people::Jockey, "0505"));
        QCOMPARE(people::boardJockeyName(f, "0101"), u8("松永") + u" "_qs + u8("幹夫")); // three characters, blank included
        QCOMPARE(people::boardJockeyName(f, "0202"), u8("岡部") + u" "_qs + u8("幸雄"));
        // For kind 3 all four characters of the family name are shown, where kinds 1 and 2 leave
        // it three with the blank.
        QCOMPARE(people::boardJockeyName(f, "0303"), u8("デザーモ") + u" "_qs);
        QCOMPARE(people::boardJockeyName(f, "9999"), u8("－－－－－"));
        // The record exists, but its kind 7 is unknown, and the board then shows the same dashes
        // as for a code that is not in the file.
        QCOMPARE(people::boardJockeyName(f, "0404"), u8("－－－－－"));
        QCOMPARE(people::fullName(f, people::Jockey, *people::find(f, people::Jockey, "0202")),
                 u8("岡部") + u" "_qs + u8("　幸雄") + u" "_qs);

        const QByteArray trainers = person(people::Trainer, "1001", "藤沢", "和雄", "1")
                                    + person(people::Trainer, "1002", "伊藤", "雄二", "2")
                                    + person(people::Trainer, "1003", "招待", "", "3")
                                    + person(people::Trainer, "1004", "不明", "", "9");
        Scratch t;
        const RecordFile& g = t.write(trainers);
        QCOMPARE(people::boardTrainer(g, "1001").affiliation, u8("東"));
        QCOMPARE(people::boardTrainer(g, "1002").affiliation, u8("西"));
        QCOMPARE(people::boardTrainer(g, "1003").affiliation, u8("招"));
        // For trainers the two failures look different: an unknown kind gives a name of six
        // blanks, a code that is not in the file gives dashes. The affiliation is － in both cases.
        QCOMPARE(people::boardTrainer(g, "1004").name, u"      "_qs);
        QCOMPARE(people::boardTrainer(g, "1004").affiliation, u8("－"));
        QCOMPARE(people::boardTrainer(g, "0000").name, u8("－－－－－"));
        QCOMPARE(people::boardTrainer(g, "0000").affiliation, u8("－"));
    }

    // The table has 29 cells of five digits for each racecourse, 145 bytes, dirt before turf. A
    // position counts from 1: 東京 is the fifth racecourse and turf 1500 its cell 14, so 4 * 145 +
    // 14 * 5 + 1 = 651.
    void standardTime_data()
    {
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<int>("position"); // -1: no standard time
        QTest::newRow("東京 turf 1500") << u"05"_qs << u"11"_qs << u"1500"_qs << 651;
        QTest::newRow("札幌 dirt 1000") << u"01"_qs << u"23"_qs << u"1000"_qs << 1;
        QTest::newRow("小倉 turf 3600") << u"10"_qs << u"22"_qs << u"3600"_qs << 9 * 145 + 28 * 5 + 1;
        QTest::newRow("dirt 2000 has no cell") << u"05"_qs << u"24"_qs << u"2000"_qs << -1;
        QTest::newRow("turf 2000") << u"05"_qs << u"17"_qs << u"2000"_qs << 4 * 145 + 19 * 5 + 1;
        QTest::newRow("steeplechase") << u"05"_qs << u"51"_qs << u"3000"_qs << -1;
        QTest::newRow("course 11") << u"11"_qs << u"11"_qs << u"1600"_qs << -1;
        QTest::newRow("course blank") << u"  "_qs << u"11"_qs << u"1600"_qs << -1;
        QTest::newRow("distance not digits") << u"05"_qs << u"11"_qs << u"16a0"_qs << -1;
    }
    void standardTime()
    {
        QFETCH(QString, course);
        QFETCH(QString, track);
        QFETCH(QString, distance);
        QFETCH(int, position);
        // Each cell holds 10000 plus its own index, so that all have five digits and a returned
        // time tells which cell was read. Position 651 is cell 650 / 5 = 130 and gives 10130.
        QByteArray table;
        for (int cell = 0; cell < 10 * 29; ++cell)
            table += QByteArray::number(10000 + cell);
        Scratch s;
        const RecordFile& f = s.write(table);
        const auto t = standard::lookup(f, course, track, distance);
        if (position < 0) {
            QVERIFY(!t);
        } else {
            QVERIFY(t);
            QCOMPARE(*t, 10000 + (position - 1) / 5);
        }
        // Times takes numbers, not text, so rows whose racecourse or distance cannot be converted
        // are compared through lookup alone.
        if (isTwoDigitCode(course) && parseNumber(distance.toLatin1()))
            QCOMPARE(standard::Times(f)(course.toInt(), surfaceOf(track), *parseNumber(distance.toLatin1())), t);
    }

    // The lookups made once give what each lookup gives, for every racecourse, surface and distance,
    // cells with digits, without and beyond the end of a file cut short.
    void standardTimesMadeOnce()
    {
        // One cell holds dashes: 29 + 9 is the second racecourse's tenth cell. It must give no
        // time without disturbing the cells beside it.
        QByteArray table;
        for (int cell = 0; cell < 10 * 29; ++cell)
            table += cell == 29 + 9 ? QByteArray("  ---") : QByteArray::number(10000 + cell); // 函館 turf 1000
        Scratch s;
        // Keeps nine whole racecourses and seven cells of the tenth, 1340 bytes, so the loop also
        // meets cells beyond the end of the file.
        const RecordFile& f = s.write(table.left(9 * 145 + 7 * 5));
        const standard::Times times(f);
        int found = 0;
        // The ranges go past both ends on purpose: racecourses -1, 0, 11 and 12, the surface with
        // no times and distances that have no cell must give nothing in both ways of reading.
        for (int course = -1; course <= 12; ++course)
            for (const Surface surface : {Surface::Turf, Surface::Dirt, Surface::Other})
                for (int distance = 0; distance <= 4000; distance += 50) {
                    const auto t = standard::lookup(f, course, surface, distance);
                    QCOMPARE(times(course, surface, distance), t);
                    found += t ? 1 : 0;
                }
        // Without this count the loop would also pass if both ways found nothing. The multiples of
        // 50 tried reach 26 of a racecourse's 29 cells, so the total is 234 - 1 + 7 = 240.
        QCOMPARE(found, 9 * 26 - 1 + 7); // nine whole rows less the cell of dashes, and 小倉's first seven
    }

    void settingsFiles()
    {
        QTemporaryDir dir;
        // Must come before the first readPath, which puts the root directory before a path that is
        // not absolute.
        QVERIFY(root::set(dir.path()));
        const QString ini = dir.filePath(u"Kishu.ini"_qs);
        QVERIFY(settings::write(ini, u"kishu.dat"_qs, settings::KishuPadding));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The padding is a fixed run of blanks added after the path, not a fill up to a fixed
        // width: nine characters and 56 blanks here, then CR LF. The 40 characters read back are
        // thus the path and 31 of the blanks.
        QCOMPARE(f.readAll(), QByteArray("kishu.dat") + QByteArray(56, ' ') + "\r\n");
        QCOMPARE(settings::readField(ini)->size(), 40);
        QCOMPARE(*settings::readPath(ini), root::dir() + u"kishu.dat");

        // A longer path is written whole but read back to 40 characters only.
        const QString longPath = u"/data/"_qs + QString(40, u'x');
        QVERIFY(settings::write(ini, longPath, settings::ChouPadding));
        QCOMPARE(*settings::readPath(ini), longPath.left(40));

        // Full-width characters count as one character each.
        QVERIFY(settings::write(ini, u8("騎手/一覧.dat"), settings::KishuPadding));
        QCOMPARE(settings::readField(ini)->left(9), u8("騎手/一覧.dat"));

        // A short hand-written file; a missing one.
        QFile hand(ini);
        QVERIFY(hand.open(QIODevice::WriteOnly));
        // Neither padding nor CR LF: the path must end at the newline although the line is shorter
        // than 40 characters.
        hand.write("/srv/kishu.dat\n");
        hand.close();
        QCOMPARE(*settings::readPath(ini), u"/srv/kishu.dat"_qs);
        QVERIFY(!settings::readPath(dir.filePath(u"Chou.ini"_qs)));
    }

    // A reference file that is not a regular file is not found: its message, at once, and nothing
    // from Qt on the terminal.
    void referenceFilesThatAreNoFiles_data()
    {
        QTest::addColumn<QString>("file");  // the settings file or the standard-time file
        QTest::addColumn<QString>("names"); // what a settings file's path names; empty: the file itself is a FIFO
        QTest::addColumn<int>("result");
        const int jockey = int(openday::ReferenceResult::NoJockeyFile);
        QTest::newRow("jockey path names a FIFO") << u"Kishu.ini"_qs << u"fifo"_qs << jockey;
        QTest::newRow("jockey path names a directory") << u"Kishu.ini"_qs << u"成績"_qs << jockey;
        // A device that never ends: a reader that tried to load the whole file would not return.
        QTest::newRow("jockey path names a device") << u"Kishu.ini"_qs << u"/dev/zero"_qs << jockey;
        // The literal operator is given the length, so the NUL stays inside the QString. A C
        // function would see only the part before it and could open another file.
        QTest::newRow("jockey path holds a NUL") << u"Kishu.ini"_qs << u"kishu\0.dat"_qs << jockey;
        QTest::newRow("trainer path names a FIFO") << u"Chou.ini"_qs << u"fifo"_qs
                                                   << int(openday::ReferenceResult::NoTrainerFile);
        QTest::newRow("Kishu.ini is a FIFO") << u"Kishu.ini"_qs << QString() << jockey;
        QTest::newRow("standard times are a FIFO") << u8("基準Ｔ.yes") << QString()
                                                   << int(openday::ReferenceResult::NoStandardTimeFile);
    }
    void referenceFilesThatAreNoFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, names);
        QFETCH(int, result);
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        // Both paths are handed to runUnblocked, though the second is a FIFO only in rows without
        // a path name; in the others it is an ordinary settings file.
        const QStringList fifos = {root.filePath(u"fifo"_qs), root.filePath(file)};
        QCOMPARE(::mkfifo(QFile::encodeName(fifos[0]).constData(), 0600), 0);
        if (names.isEmpty()) {
            // mkfifo fails when the name already exists, so the fixture's regular file has to go
            // first.
            QVERIFY(QFile::remove(fifos[1]));
            QCOMPARE(::mkfifo(QFile::encodeName(fifos[1]).constData(), 0600), 0);
        } else {
            QVERIFY(settings::write(fifos[1], names, settings::KishuPadding));
        }

        auto r = openday::ReferenceResult::Opened;
        // Opening a FIFO for reading normally waits until someone opens it for writing, so a
        // direct call could hang the whole run. The helper reports whether the call came back
        // without that help and which warnings were printed meanwhile.
        const fixture::Unblocked run =
            fixture::runUnblocked([&] { r = openday::openReferenceFiles(root.files()); }, fifos);
        QVERIFY2(run.returnedByItself, "opening waited for a writer");
        QCOMPARE(run.warnings, QStringList());
        QCOMPARE(int(r), result);
        // A failure leaves none of the three open, whichever step failed. In the trainer row this
        // covers Kishu.ini too, although nothing was wrong with it.
        for (int n : {StandardTimeFileNo, KishuIniNo, ChouIniNo})
            QVERIFY(!root.files().isOpen(n));
    }
};

// Starts a core application without a GUI, so these tests run without a display. The moc file has
// to be included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TstDatastore)
#include "tst_datastore.moc"
