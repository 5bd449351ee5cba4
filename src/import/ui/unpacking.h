#pragma once
// The two unpacking windows, shown modal from the main window.
#include "import/filing.h"

class QWidget;

namespace ts::unpacking {

void showRaceData(QWidget* owner); // Form6 "競走馬ﾌｧｲﾙ解凍"
void showResults(QWidget* owner);  // Form9 "成績ﾌｧｲﾙ解凍"
// The window of the archive's kind, with the archive `name` of the lzh folder selected.
void showArchive(import::Kind kind, const QString& name, QWidget* owner);

} // namespace ts::unpacking
