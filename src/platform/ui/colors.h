#pragma once
// The colours the windows are drawn in, one name a colour. Icons and score colours keep their own.
#include <QColor>

namespace ts::ui::colors {

inline const QColor Black(0, 0, 0);
inline const QColor White(255, 255, 255);
inline const QColor Grey(192, 192, 192);     // window and button face
inline const QColor DarkGrey(128, 128, 128); // button shadow
inline const QColor DimGrey(107, 105, 107);  // the graph's grid
inline const QColor Red(255, 0, 0);
inline const QColor DarkRed(128, 0, 0);
inline const QColor Orange(255, 128, 0);
inline const QColor Magenta(255, 0, 255);
inline const QColor Yellow(255, 255, 0);
inline const QColor LightYellow(255, 255, 128);
inline const QColor Cream(255, 255, 224);
inline const QColor Lime(0, 255, 0);
inline const QColor Green(0, 192, 0);
inline const QColor DarkGreen(0, 128, 0);
inline const QColor LightGreen(128, 255, 128);
inline const QColor PaleGreen(192, 255, 192);
inline const QColor Teal(0, 128, 128);
inline const QColor Blue(0, 0, 255);
inline const QColor DarkBlue(0, 0, 192);
inline const QColor Navy(0, 0, 128);
inline const QColor LightBlue(128, 128, 255);

} // namespace ts::ui::colors
