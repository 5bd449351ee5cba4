#pragma once
// The help file "ﾀｰﾌｽｷｬﾝ.hlp" (HTML) of the working directory, shown in a viewer window.
#include <QPointer>

class QTextBrowser;
class QWidget;

namespace ts::ui {

// Raises `viewer`, opening it on the help file first when none is open. A missing help file is
// reported in a message box over `owner`.
void showHelp(QPointer<QTextBrowser>& viewer, QWidget* owner);

} // namespace ts::ui
