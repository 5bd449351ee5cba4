#pragma once
// The directory settings window: the paths of the jockey and trainer files, kept in "Kishu.ini"
// and "Chou.ini" in the data root.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ts::shell {

class Form13 : public QWidget {
    Q_OBJECT
public:
    // Shows the window, creating it when none is open; an open one is only raised. A modal window
    // belongs to `owner`; a not-modal one stands on its own, so that it outlives the main window.
    static Form13* showWindow(QWidget* owner, bool modal);

    explicit Form13(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* CANCEL = nullptr;

private:
    void okPressed();
};

} // namespace ts::shell
