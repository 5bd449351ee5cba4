#pragma once
// Pieces the horse, past-run and jockey/trainer windows share: the shadowed boxes drawn behind
// their texts, the statistics rows of four counts with their top-two rate, and closing a window
// by a click on it.
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"

#include <QColor>

#include <array>
#include <optional>
#include <vector>

class QLabel;

namespace ts::ui {
class Canvas;
}

namespace ts::details {

// The texts of the horse and jockey/trainer windows: labels in black, buttons as usual.
inline constexpr ui::FontSpec TextFont{ui::Mincho, 10.5};
inline const ui::Look TextLabel{TextFont, ui::colors::Black};
inline const ui::Look TextButton{TextFont};

// A light-yellow face at (left, top) over a yellow box 60 twips to the right and below it.
void shadowBox(ui::Canvas& canvas, int left, int top, int width, int height);
// A plain yellow box.
void yellowBox(ui::Canvas& canvas, int left, int top, int width, int height);

// Firsts, seconds, thirds, fourth or worse.
using Counts = std::array<int, 4>;

// Columns of a statistics table: the rate cell and the four count cells.
struct StatsColumns {
    int rateLeft;
    std::array<int, 4> countLeft;
};

// One row: rate cell `stem`Ren`suffix` ("SibaMigiRen", "SapRenX") with the "%" label `percent`
// lying over its right end, and count cells `stem`1`suffix` ... `stem`4`suffix`.
struct StatsRow {
    QLabel* rate = nullptr;
    std::array<QLabel*, 4> count{};

    static void add(std::vector<ui::Spec>& specs, const StatsColumns& columns, int top, const char* stem,
                    const char* suffix, const QString& percent);
    static StatsRow find(const ui::Controls& controls, const char* stem, const char* suffix);

    // The counts as whole numbers and the rate of ts::prediction::topTwoRate.
    void show(const Counts& c) const;
    // "--" in the rate cell and "-" in the count cells: no figures of this kind exist.
    void showDashes() const;
    void clear() const;
};

// A statistics cell: System 13.5 pt, centred, on cream with a border.
ui::Spec statsCell(const QString& name, int left, int top, int width, const QString& text = {});

// A field shown as a number: without leading zeros, empty when it holds no digits.
QString numberText(std::optional<int> value);
// The position at corner `k` (0 to 3) as numberText; the first two corners are not run in every
// race, so no position (0) there shows "-".
QString cornerText(std::size_t k, std::optional<int> position);

// Centres the text of every one-line label of `window` between its top and bottom: the substituted
// fonts run taller than the rows they were designed for.
void centreLabelsVertically(QWidget* window);

// Closes `window` when it is clicked. With `onLabels` false a click on a label is kept from
// reaching the window, so only its background closes it.
void closeOnClick(QWidget* window, bool onLabels);

} // namespace ts::details
