#pragma once
// The help file "ﾀｰﾌｽｷｬﾝ.hlp" (HTML) of the working directory, shown in a viewer window.
class QWidget;

namespace ts::ui {

// Opens (or raises) the help viewer. A missing help file is reported in a message box.
void showHelp(QWidget* owner);

} // namespace ts::ui
