#pragma once
// The directory settings window: the paths of the jockey and trainer files, kept in "Kishu.ini"
// and "Chou.ini" in the data root.
#include "platform/filetable.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ts::shell {

class Form13 : public QWidget {
    Q_OBJECT
public:
    // Reads each settings file while it is open under its number in `files`.
    explicit Form13(FileTable& files, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* CANCEL = nullptr;

private:
    void okPressed();

    FileTable& m_files;
};

} // namespace ts::shell
