#pragma once
// "ﾌｧｲﾙ選択": the meeting selection window. The user picks a racecourse, a meeting and the card
// file of one race day; Sentaku opens that day into the open data set and hands over to the
// runner board.
#include "platform/filetable.h"
#include "platform/ui/filelist.h"

#include <QWidget>

#include <array>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace ts::selection {

class Form4 : public QWidget {
    Q_OBJECT
public:
    // Opens the chosen day into `files`.
    explicit Form4(FileTable& files, QWidget* parent = nullptr);

    // Step 1's last part: a racecourse whose folder is missing cannot be chosen.
    void offerRacecourses();

    QListWidget* File1 = nullptr;
    QPushButton* Sentaku = nullptr;
    QPushButton* Modoru = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QPushButton*, 11> Kai{};       // Kai1 ... Kai10, used from index 1
    std::array<QPushButton*, 10> courses{};   // Sapporo ... Kokura, in code order

Q_SIGNALS:
    // The chosen day is open; the window closes next.
    void dayOpened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void racecourseChosen(int index);
    void meetingChosen(int k);
    void openChosenDay();
    void back();

    FileTable& m_table;
    QString m_course; // the chosen racecourse's name
    ui::FileList m_files;
};

} // namespace ts::selection
