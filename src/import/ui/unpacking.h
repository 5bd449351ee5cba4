#pragma once
// The two unpacking windows, shown modal from the main window.
class QWidget;

namespace ts::unpacking {

void showRaceData(QWidget* owner); // Form6 "競走馬ﾌｧｲﾙ解凍"
void showResults(QWidget* owner);  // Form9 "成績ﾌｧｲﾙ解凍"

} // namespace ts::unpacking
