#pragma once
// The original's fonts by name. fontconfig does not know the Windows names, so they are
// substituted once at start by the IPA fonts.
#include <QFont>
#include <QString>

namespace ts::ui {

inline const char* const Mincho = "ＭＳ 明朝";
inline const char* const Gothic = "ＭＳ ゴシック";
inline const char* const SystemFont = "System";
inline const char* const PrintMincho = "標準明朝";
inline const char* const FixedSys = "FixedSys";

void installFontSubstitutions();
// `family` as the original names it; points may be fractional (13.5).
QFont font(const char* family, double points, bool bold = false);

} // namespace ts::ui
