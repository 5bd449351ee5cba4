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

// Kinds: "1" 関東, "2" 関西, "3" 招待 (invited: local or foreign), and "0" for a person whose
// affiliation no source gives (CSV imports), shown as "－", never as 招待.
bool isKnownKind(const QString& kind);
// Whether record r holds its name in one piece at 12: kinds "0" and "3", and a Kanto or Kansai
// person without a given name at 28 (real files write most names without a blank, and no window
// guesses where the family name ends).
bool inOnePiece(const RecordFile& f, const Layout& l, qint64 r);

// Names as the runner board shows them: two parts, 3 characters at 12 and 2 at 28; a name in one
// piece 5 at 12. Not found: "－－" & "－－－"; a found person of a kind not known: dashes (jockey),
// six blanks (trainer).
QString boardJockeyName(const RecordFile& jockeys, const QByteArray& code);
struct BoardTrainer {
    QString name;
    QString affiliation; // "東" "西" "招", "－" otherwise (kind "0" among them)
};
BoardTrainer boardTrainer(const RecordFile& trainers, const QByteArray& code);

// The details window's name: two parts family & "　" & given (3 characters each); one piece 10 at 12.
QString fullName(const RecordFile& f, const Layout& l, qint64 record);

// The name as stored, without the windows' cuts: two parts the family name (the 16 bytes from 12)
// and the given name (3 characters at 28); one piece the whole name (10 characters at 12), `given` empty.
struct StoredName {
    QString family, given, kind;
};
StoredName storedName(const RecordFile& f, const Layout& l, qint64 record);

} // namespace ts::people
