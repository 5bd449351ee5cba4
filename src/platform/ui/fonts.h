#pragma once
// The original's fonts by name. fontconfig does not know the Windows names, so they are
// substituted once at start by the IPA fonts.
#include <QFont>
#include <QString>

namespace ts::ui {

inline constexpr const char* Mincho = "ＭＳ 明朝";
inline constexpr const char* Gothic = "ＭＳ ゴシック";
inline constexpr const char* SystemFont = "System";
inline constexpr const char* PrintMincho = "標準明朝";
inline constexpr const char* FixedSys = "FixedSys";

void installFontSubstitutions();
// `family` as the original names it; points may be fractional (13.5).
QFont font(const char* family, double points, bool bold = false);

} // namespace ts::ui
