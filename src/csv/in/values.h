#pragma once
// The value forms of imported CSV cells, each turned into what the day files hold. Every parser
// takes the cell as written; an empty cell, "**", "NaN", "-" and "---" are missing (none).
#include <QString>

#include <array>
#include <optional>

namespace ts::csvin {

bool isMissing(const QString& cell);

// Half-width digits and letters for full-width ones, surrounding blanks removed.
QString narrow(const QString& cell);

// Whole number (leading '+' allowed); none for anything else.
std::optional<int> wholeNumber(const QString& cell);
// "55", "55.0", "55.5": tenths.
std::optional<int> tenths(const QString& cell);
// "2021-07-31", "2021/07/31", "2021年7月31日"; "7月31日(土)" with `year`. YYYYMMDD.
std::optional<int> date(const QString& cell, std::optional<int> year);
// "01"–"10" or 札幌 … 小倉; none for any other.
std::optional<int> racecourse(const QString& cell);
// "1回中山2日目": meeting, racecourse, day.
struct Kaisai {
    int kai = 0, course = 0, nithi = 0;
};
std::optional<Kaisai> kaisai(const QString& cell);
// "1:34.5", "94.5", "58.7": tenths of a second.
std::optional<int> raceTime(const QString& cell);
// "478(+4)", "478": the body weight; none for "計不" (not weighed).
std::optional<int> bodyWeight(const QString& cell);
// "計不": a runner not weighed (scratched, or not weighed for another reason). The cell is there and
// says the weight is none: not a fault.
bool notWeighed(const QString& cell);
// "4-4-3-2", "13-13": the positions at corners 1 to 4, the last values at the last corners.
std::optional<std::array<int, 4>> passing(const QString& cell);

// Place: "1", "1(降)", "(再)", "中", "取", ...; 0 for a runner without a place.
std::optional<int> place(const QString& cell);

// Sex code of the card: 1 牡, 2 牝, 3 セ/騙.
std::optional<int> sex(const QString& cell);
// "牡3": sex code and age.
std::optional<std::pair<int, int>> sexAge(const QString& cell);

// 晴 曇 雨 小雨 雪 小雪 → 1–6; 良 稍重 重 不良 → 1–4.
std::optional<int> weather(const QString& cell);
std::optional<int> going(const QString& cell);

enum class SurfaceKind { Turf = 1, Dirt = 2, Jump = 3 };
enum class Direction { Right = 1, Left = 2, Straight = 3 };
std::optional<SurfaceKind> surface(const QString& cell);
std::optional<Direction> direction(const QString& cell);
// "芝右1600m", "ダ1200", "障芝3000": surface, direction and distance as far as given.
struct CourseText {
    std::optional<SurfaceKind> surface;
    std::optional<Direction> direction;
    std::optional<int> distance;
};
CourseText courseText(const QString& cell);

// The condition ("3歳以上1勝クラス", "サラ系４歳以上５００万下", "障害4歳以上オープン", "アラ系…").
struct Condition {
    std::optional<int> age;    // the age in the text, as the race's era counts it
    bool andOlder = false;     // "以上"
    bool jump = false, arab = false;
    std::optional<int> classCode; // 701 702 703 005 009 015 999 (a money class by its band)
    std::optional<int> amount;    // a money class's amount in 万 ("300万下": 300)
    std::optional<int> weightRule; // 1 ハンデ 2 別定 3 馬齢 4 定量, when the text names it
};
Condition condition(const QString& cell);
// G1 G2 G3 L (also Ｇ１, GI, (G1), Jpn1): "A" "B" "C" "L"; none otherwise.
std::optional<QChar> grade(const QString& cell);
// ハンデ 別定 馬齢 定量 → 1–4.
std::optional<int> weightRule(const QString& cell);

// A jockey or trainer as written: the affiliation marks and allowance marks taken off.
struct Person {
    QString name;
    std::optional<int> kind; // 1 関東, 2 関西, 3 招待 (local or foreign)
};
Person person(const QString& cell);

// An affiliation column's 東 西 外 地 (also 美浦, 栗東, 関東, 関西, 外国, 地方): 1 関東, 2 関西, 3 招待.
std::optional<int> affiliation(const QString& cell);

// 栗毛 … 白毛 → 1–11.
std::optional<int> coat(const QString& cell);

} // namespace ts::csvin
