#pragma once
// The printed race sheet: heading, one line per runner with its five run scores, and the recommended
// win and quinella tickets from the recommended order.
#include "analysis/raceview.h"

#include <QString>

#include <vector>

class QWidget;

namespace ts::racesheet {

struct Line {
    double points = 0; // bold "標準明朝" at this size
    QString text;
    bool rule = false; // a horizontal rule instead of text
};

// The page, top to bottom.
std::vector<Line> lines(const RaceView& race);

// Asks "印刷を開始しますか？", prints the page and tells where a PDF went.
void print(QWidget* owner, const RaceView& race);

} // namespace ts::racesheet
