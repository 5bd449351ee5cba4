#pragma once
// Jockey file (1065-byte records) and trainer file (811-byte records), looked up by their
// four-character codes by scanning every record; with duplicate codes the last match wins.
#include "platform/recordfile.h"

#include <QString>

#include <array>
#include <optional>

namespace ts::people {

struct Layout {
    int recordSize;
    Field code, name, givenName, kind;
    int winsStart;          // three graded-race wins of 65 bytes
    int thisYearCourses;    // 18 statistics entries of 12 bytes
    int lastYearCourses;
    int thisYearDistances;  // 6 entries; 0 for trainers
    int lastYearDistances;
};

inline constexpr Field JockeyStable = digits(175, 4); // four blanks: no stable

inline constexpr Layout Jockey = {1065, digits(1, 4), text(12, 10, 16), text(28, 3, 6), digits(174, 1),
                                  181, 530, 848, 458, 776};
inline constexpr Layout Trainer = {811, digits(1, 4), text(12, 10, 16), text(28, 3, 6), digits(70, 1),
                                   71, 348, 594, 0, 0};

// Graded-race win (0-based offsets inside its 65-byte block).
inline constexpr int WinSize = 65;
inline constexpr Field WinCourse = digits(0, 2);
inline constexpr Field WinYear = digits(2, 2); // two blanks: no entry
inline constexpr Field WinKai = digits(4, 1);
inline constexpr Field WinNithi = digits(5, 1);
inline constexpr Field WinRaceNo = digits(6, 2);
inline constexpr Field WinRaceName = text(8, 10, 20);
inline constexpr Field WinHorse = text(28, 10, 20);
inline constexpr Field WinGrade = digits(64, 1);

inline constexpr int StatsSize = 12;

// Number of whole records (a partial last record is not scanned).
qint64 recordCount(const RecordFile& f, const Layout& l);
// Base (record index x size) of the last record whose code equals `code` byte for byte.
std::optional<qint64> find(const RecordFile& f, const Layout& l, const QByteArray& code);

// Base of graded-race win w (1-3) and statistics entry k of a block, to add to the offsets.
constexpr qint64 winBase(qint64 record, const Layout& l, int w) { return record + l.winsStart + qint64(w - 1) * WinSize; }
constexpr qint64 statsBase(qint64 record, int blockStart, int k) { return record + blockStart + qint64(k - 1) * StatsSize; }

// Names as the runner board shows them: kinds "1"/"2" 3 characters at 12 and 2 at 28, kind "3" 5 at 12.
// Not found: "－－" & "－－－"; a found trainer of another kind: six blanks.
QString boardJockeyName(const RecordFile& jockeys, const QByteArray& code);
struct BoardTrainer {
    QString name;
    QString affiliation; // "東" "西" "招", "－" otherwise
};
BoardTrainer boardTrainer(const RecordFile& trainers, const QByteArray& code);

// The details window's name: kinds "1"/"2" family & "　" & given (3 characters each); kind "3" 10 at 12.
QString fullName(const RecordFile& f, const Layout& l, qint64 record);

// The name as stored, without the windows' cuts: kinds "1"/"2" the family name (the 16 bytes from 12)
// and the given name (3 characters at 28); kind "3" the whole name (10 characters at 12), `given` empty.
struct StoredName {
    QString family, given, kind;
};
StoredName storedName(const RecordFile& f, const Layout& l, qint64 record);

} // namespace ts::people
