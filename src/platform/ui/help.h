#pragma once
// The help file "ﾀｰﾌｽｷｬﾝ.hlp" (HTML) of the working directory, shown in a viewer window.
#include <QPointer>

#include <functional>

class QPushButton;
class QString;
class QTextBrowser;
class QWidget;

namespace ts::ui {

// Raises `viewer`, opening it on the help file first when none is open, at the page of the help
// file whose id is `page` (empty: where it is, the contents when new). A missing help file is
// reported in a message box over `owner`.
void showHelp(QPointer<QTextBrowser>& viewer, QWidget* owner, const QString& page = {});

// The ヘルプ button of a window beyond the designed ones, F1 its key anywhere in `window`; either
// calls `asked` (the window's helpRequested, which the flow answers with the window's page).
QPushButton* helpButton(QWidget* window, const std::function<void()>& asked);

} // namespace ts::ui
