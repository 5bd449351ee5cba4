#pragma once
// Entry points of the application shell that other windows call.
class QWidget;

namespace ts::shell {

// Start-up: the splash window, the data folders, then the main window after 1600 ms.
void start();
// Shows the main window (created afresh when it was closed), as the runner board's return does.
void showMainWindow();
// Closes the main window once a race day is open.
void closeMainWindow();
// The version window, modal over `owner`.
void showVersion(QWidget* owner);
// Ends the program at once: closes every open file and every window, without asking.
void endProgram();

} // namespace ts::shell
