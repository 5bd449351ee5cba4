#pragma once
// The prediction: every runner's last five runs scored against the standard times, three averages,
// four top-six rankings, the marks and the recommended order of places 1 to 8.
#include "platform/recordfile.h"

#include <QString>

#include <array>

namespace ts::standard {
class Times;
}

namespace ts::prediction {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
    QString name() const; // "#rrggbb"
};

inline constexpr Rgb Cream{255, 255, 224};      // no usable run
inline constexpr Rgb TurfGreen{128, 255, 128};
inline constexpr Rgb DirtYellow{255, 255, 128};
inline constexpr Rgb Purple{192, 0, 192};       // 0 to 84
inline constexpr Rgb DarkRed{192, 0, 0};        // 85 to 99
inline constexpr Rgb Blue{0, 0, 255};           // 100 to 114
inline constexpr Rgb Black{0, 0, 0};            // 115 and above, or negative

struct RunCell {
    int score = 0;
    QString text;           // " 87", "100", "" for 0, "障害" for a steeplechase
    Rgb color = Purple;
    Rgb background = Cream;
    // The past-run window opens only for a cell that is not cream.
    bool usable() const { return background != Cream; }
};

struct RunnerScores {
    std::array<RunCell, 6> run{}; // 1 to 5
    int avg3 = 0, avg5 = 0, avgAll = 0;
};

inline constexpr int NoRunner = 0; // an empty place of a list or of the recommended order
// A place's runner as shown: its number, or nothing for NoRunner.
inline QString runnerText(int runner) { return runner == NoRunner ? QString() : QString::number(runner); }

struct Result {
    int runners = 0;
    std::array<RunnerScores, 19> runner{};              // 1 to 18; beyond the field all 0
    std::array<int, 7> av1{}, av2{}, av3{}, av4{};      // places 1 to 6 by run 1, 3-run, 5-run, overall
    std::array<int, 9> recommended{};                   // places 1 to 8 by the 3-run average
    std::array<QString, 19> mark{};                     // 1 to 18: "◎" "○" "▲" "△" "Ｘ" or ""
};

// Runs the prediction for `race` of the open day from the card, horse and standard-time files.
// A run whose needed fields hold no digits scores 0 in a cream cell; a blank track is a run that is
// not there (empty cell), a track code of other digits a steeplechase ("障害"). A ranking places only
// runners valued 1 to 190, each once, the lower number first on a tie; the places left stay NoRunner
// and give no mark.
Result predict(const RecordFile& card, const RecordFile& horse, const RecordFile& standard, int race);
// The recommended order of predict alone, from runs 1 to 3 of each runner, with the standard times
// of `standard` looked up once: all that counting the marks of many races needs.
std::array<int, 9> recommended(const RecordFile& card, const RecordFile& horse, const standard::Times& standard, int race);
// The mark of recommended place 1 to 8: "◎" "○" "▲" "△" "△" "Ｘ" "Ｘ" "Ｘ"; empty for any other.
const QString& markOfPlace(int place);

// Half to even, as every rounding of the prediction and the details windows.
int roundHalfEven(double v);
// Top-two rate of four counts: 0 when c1 + c2 = 0, 100 when c3 + c4 = 0, else rounded half to even.
int topTwoRate(int c1, int c2, int c3, int c4);

} // namespace ts::prediction
