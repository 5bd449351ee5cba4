#pragma once
// Opening a race day from the main window: the reference files, then the meeting selection window.
class QWidget;

namespace ts::selection {

// Step 1 (the main window's "予想"): closes all files, opens the jockey, trainer and standard-time
// files (each failure has its message) and shows the selection window, not modal.
void start(QWidget* mainWindow);

} // namespace ts::selection
