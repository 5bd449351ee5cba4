#pragma once
// Every code table of the data files, with the text each window shows for it. An unknown code
// gives the table's default text, never an error.
#include "datastore/era.h"
#include "platform/recordfile.h"

#include <QString>

#include <optional>

namespace ts {

// Windows word some tables differently.
enum class Wording {
    Card,    // the race-day card ("３歳指定", "芝左", "ハンデ")
    Board,   // the runner board and the printout ("3歳指定", "芝  左", "ﾊﾝﾃﾞ")
    Results, // the result details window ("３歳指定", " 芝   左", "５００万以下")
};

// Two ASCII digits: the form of every two-character code (racecourse, track, category).
bool isTwoDigitCode(const QString& code);

enum class Surface { Turf, Dirt, Other };
// "11"-"22" turf, "23"/"24" dirt, anything else (steeplechase, unknown) Other.
Surface surfaceOf(const QString& track);
// The same for a track code of two digits as its number.
Surface surfaceOf(int track);

// Race category (race-card position 81), as a race of `date` counts ages: "3歳指定" … "5歳以上"
// before 2001, "2歳", "3歳", "3歳以上", "4歳以上" from 2001 on; blanks (none filed) give nothing.
QString categoryText(const QString& category, Wording w, era::DateKey date);
// The class field the category selects: 87 for "11", 90 for "12"/"13", 93 for "14"; none otherwise.
std::optional<Field> classFieldFor(const QString& category);
// Class text of `code` read from the field the category selects, by the names of `date`; empty when
// the category has no class field or the code is not valid for that field.
QString classText(const QString& category, const QString& code, Wording w, era::DateKey date);
// The band code ("005", "009", "015") of a class filed by its amount ("803" 300万下 is "005"); any
// other code as it is. What counts classes by band (the prediction, the backtest) reads this.
QString bandCode(const QString& classCode);
// The same for a code of three digits as its number: 803 gives 5, 999 stays 999.
int bandCode(int classCode);
// The class code of a condition's amount in 万 at `date`: the band code whose name at that date is the
// amount, else "8" and the amount in millions ("803"), else the band the amount lies in.
QString classCodeOfAmount(int amount, era::DateKey date);
// The class as a condition text words it at `date`: "500万下", "300万下", "1勝クラス", "新馬" …; empty
// for a code of no class.
QString conditionClassText(const QString& code, era::DateKey date);
// Weight rule (race-card position 86).
QString weightRuleText(const QString& code, Wording w);
// Track (race-card position 103).
QString trackText(const QString& track, Wording w);

// A distance field as read, followed by its unit ("1600" & "M"); nothing for a blank field (none
// filed: a CSV that gives no distance).
QString distanceText(const QString& field, QChar unit);

// Sex of a runner entry: "牡", "牝", "騙", two blanks otherwise.
QString sexText(const QString& code);
// Coat colour: the runner board compares the number (1-11), horse details the two characters.
QString coatShort(std::optional<int> code);
QString coatLong(const QString& code);

// Weather "1"-"6": 晴 曇 雨 小雨 雪 小雪; otherwise empty.
QString weatherText(const QString& code);
// Going "1"-"4": 良 稍重 重 不良 (past-run and result windows); otherwise empty.
QString goingText(const QString& code);
// Going as horse details abbreviates it: 良 梢 重 不.
QString goingShort(const QString& code);

// Past-run texts of the horse details window; the class by the names of the run's date.
QString horseClassText(const QString& classCode, const QString& track, era::DateKey date); // "500万"…, "障害" off turf/dirt (a blank track is none, not 障害)
QString horseGradeText(const QString& grade);                           // Ｇ１ Ｇ２ Ｇ３ ＯＰ 特別, else 平場
// The past-run window's class or grade text (`JoukenA`), by the names of the run's date.
QString pastRunClassText(const QString& classCode, const QString& grade, era::DateKey date);
// The past-run window's track text: 芝左 芝右 ダ左 ダ右, else 障害; nothing for a blank track (none filed).
QString pastRunTrackText(const QString& track);
// Grade of a graded-race win (jockey and trainer files): Ｇ１ Ｇ２ Ｇ３ ＯＰ 特別 一般, else empty.
QString winGradeText(const QString& grade);
// Affiliation: "1" 関東, "2" 関西, "3" 招待, "0" (not known) "－", else empty.
QString affiliationText(const QString& kind);

} // namespace ts
