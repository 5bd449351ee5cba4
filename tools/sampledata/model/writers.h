#pragma once
// Writers of every data file format, field by field through the record layouts of src/datastore.
// Plain structs with sensible defaults; each function returns the file's bytes. Fields stored as
// digits are kept as the text written (so a test can put blanks or letters there); digitsOf() makes
// the usual zero-padded form.
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ts::model {

// `value` as `width` decimal digits with leading zeros.
QString digitsOf(long long value, int width);
// A time in tenths of a second as the time fields store it: minutes, seconds (2), tenths ("1340").
QString timeText(int tenths);

using Counts = std::array<int, 4>; // firsts, seconds, thirds, fourth or worse

// One past run of a horse record.
struct PastRun {
    QString course = QStringLiteral("05");
    QString year = QStringLiteral("96");
    QString kai = QStringLiteral("2");
    QString nithi = QStringLiteral("1");
    QString umaBan = QStringLiteral("05");
    QString month = QStringLiteral("05");
    QString day = QStringLiteral("12");
    QString classCode = QStringLiteral("005");
    QString distance = QStringLiteral("1600");
    QString track = QStringLiteral("11");
    QString raceName = QString::fromUtf8("５００"); // 3 characters
    QString grade = QStringLiteral("F");
    QString weather = QStringLiteral("1");
    QString going = QStringLiteral("1");
    QString runners = QStringLiteral("16");
    QString otherHorse = QString::fromUtf8("ｻｸﾗｽﾀｰ"); // half-width: 36 bytes
    QString winnerTime = QStringLiteral("1340");    // 1:34.0
    QString frame = QStringLiteral("3");
    QString place = QStringLiteral("02");
    QString time = QStringLiteral("1342");
    QString weightTenths = QStringLiteral("550");
    QString bodyWeight = QStringLiteral("480");
    std::array<QString, 4> corners = {QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("04"),
                                      QStringLiteral("03")};
    QString last3f = QStringLiteral("352");
    QString jockey = QString::fromUtf8("ﾀﾅｶ ｲﾁﾛｳ"); // half-width: 16 bytes
    QString popularity = QStringLiteral("03");
};

// A runner: its race-card entry and its horse record.
struct Runner {
    // Race-card entry.
    QString sex = QStringLiteral("1");
    QString weightTenths = QStringLiteral("550");
    QString jockeyCode = QStringLiteral("0001");
    QString trainerCode = QStringLiteral("0101");
    // Horse record.
    QString name = QString::fromUtf8("サクラテスト");
    QString owner = QString::fromUtf8("テスト商事");
    QString sire = QString::fromUtf8("テストシャトル");
    QString dam = QString::fromUtf8("テストレディ");
    QString damSire = QString::fromUtf8("テストブレイヴ");
    QString damDam = QString::fromUtf8("テストメリー");
    QString coat = QStringLiteral("03");
    QString birthYear = QStringLiteral("93");
    QString birthMonth = QStringLiteral("04");
    QString birthDay = QStringLiteral("15");
    std::array<Counts, 23> stats{}; // entries 1 to 23 at indices 0 to 22
    std::vector<PastRun> runs;      // run 1 (most recent) first, at most 5; the rest stay blank
};

struct Race {
    QString name = QString::fromUtf8("テスト特別"); // 12 characters
    QString category = QStringLiteral("13");
    QString weightRule = QStringLiteral("4");
    // Written into the class field the category selects (none for other categories).
    QString classCode = QStringLiteral("005");
    // Explicit class fields, written after (over) classCode.
    std::optional<QString> class87, class90, class93;
    QString distance = QStringLiteral("1600");
    QString track = QStringLiteral("11");
    // The field-size field; by default the number of runners.
    std::optional<QString> runnersText;
    std::vector<Runner> runners;
};

struct RaceDay {
    QString course = QStringLiteral("05");
    QString year = QStringLiteral("96");
    QString kai = QStringLiteral("3");
    QString nithi = QStringLiteral("1");
    std::vector<Race> races;
};

// The name part shared by the day's files: year & racecourse name & meeting & day ("96東京31").
QString dayName(const RaceDay& day);

QByteArray cardFile(const RaceDay& day);
// One record per runner in card order (the runners of race 1, then race 2, ...).
QByteArray horseFile(const RaceDay& day);

// A result line, written at the line of its horse number.
struct ResultLine {
    QString frame = QStringLiteral("1");
    QString place = QStringLiteral("01");
    QString time = QStringLiteral("1340");
    QString weight = QStringLiteral("550");
    QString bodyWeight = QStringLiteral("480");
    std::array<QString, 4> corners = {QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("01"),
                                      QStringLiteral("01")};
    QString last3f = QStringLiteral("345");
    QString popularity = QStringLiteral("01");
};

// A paid combination: horse (or frame) numbers and the payout in yen; 0 as first number = none.
// Amounts are written right-aligned with leading blanks.
struct Pay {
    int first = 0;
    int second = 0; // bracket and quinella only
    long long yen = 0;
};

struct RaceResult {
    std::optional<QString> raceNo; // by default the record's place in the file
    QString month = QStringLiteral("06");
    QString day = QStringLiteral("01");
    QString name = QString::fromUtf8("テスト特別"); // 30 characters
    QString edition = QStringLiteral("000");
    QString weather = QStringLiteral("1");
    QString going = QStringLiteral("1");
    std::optional<QString> runnersText; // by default the number of lines
    Pay win, win2;
    std::array<Pay, 3> place;
    Pay bracket, bracket2;
    Pay quinella, quinella2;
    std::vector<ResultLine> lines; // line n (horse number n) at index n - 1
};

// One record per race, with the day's header from `day`.
QByteArray resultsFile(const RaceDay& day, const std::vector<RaceResult>& races);

struct GradedWin {
    QString course = QStringLiteral("05");
    QString year; // blank: no entry
    QString kai = QStringLiteral("1");
    QString nithi = QStringLiteral("1");
    QString raceNo = QStringLiteral("11");
    QString raceName;
    QString horse;
    QString grade = QStringLiteral("A");
};

// A jockey or trainer record. Kind "3" keeps the whole name in `family`.
struct Person {
    QString code = QStringLiteral("0001");
    QString family;
    QString given;
    QString kind = QStringLiteral("1");
    QString stable = QStringLiteral("    "); // jockeys only; four blanks: no stable
    std::array<GradedWin, 3> wins;
    std::array<Counts, 18> thisYear{}, lastYear{};                   // by racecourse and surface
    std::array<Counts, 6> thisYearDistances{}, lastYearDistances{}; // jockeys only
};

// A person by the fields a test sets (UTF-8 texts), the rest as above.
Person person(const char* code, const char* family, const char* given, const char* kind);

QByteArray jockeyFile(const std::vector<Person>& jockeys);
QByteArray trainerFile(const std::vector<Person>& trainers);

// Ten rows (racecourse 01 to 10) of 29 cells, hundredths of a second; 0 leaves "00000".
using StandardTable = std::array<std::array<int, 29>, 10>;
QByteArray standardTimeFile(const StandardTable& table);

// "Kishu.ini" / "Chou.ini" as the program writes them: the path, `padding` blanks, CR LF, in CP932.
QByteArray settingsIni(const QString& path, int padding);

// Writes the bytes, creating the parent folders; false on any failure.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace ts::model
