#pragma once
// The main window: the painted title card, the five command buttons and the menu bar.
#include <QMainWindow>

class QAction;
class QMenu;
class QPushButton;

namespace ts::ui {
class Canvas;
}

namespace ts::shell {

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1();

    // The client area under the menu bar: 7560 x 5055 twips, carrying the title card and the buttons.
    QWidget* client() const { return m_client; }

    QPushButton* Hiraku = nullptr;
    QPushButton* Shuuryou = nullptr;
    QPushButton* Kankyou = nullptr;
    QPushButton* Kaitou2 = nullptr;
    QPushButton* Kaitou = nullptr;
    QPushButton* Command1 = nullptr;

    QMenu* Yosou = nullptr;
    QAction* Yosou2 = nullptr;
    QMenu* KAIT = nullptr;
    QAction* Kyousou = nullptr;
    QAction* Seiseki = nullptr;
    QMenu* DIRE = nullptr;
    QAction* KIFA = nullptr;
    QMenu* hlp = nullptr;
    QAction* mokuji = nullptr;
    QAction* mnu = nullptr;
    QAction* Varjion = nullptr;
    QAction* Backtest = nullptr; // appended to 予想: opens the backtest window
    QAction* CsvImport = nullptr; // appended to 解凍: opens the CSV import window
    QAction* StandardTimes = nullptr; // appended to ﾃﾞｨﾚｸﾄﾘｰ: opens the standard-time window

    QAction* Ledger = nullptr;   // appended to 予想 after it: opens the ledger of the user's bets
    QAction* Stats = nullptr;    // appended to 予想 after that: opens 条件別成績

Q_SIGNALS:
    void backtestRequested();
    void csvImportRequested();
    void standardTimesRequested();
    void ledgerRequested();
    void statsRequested();

Q_SIGNALS:
    // What the user asked for; the flow shows it.
    void openDayRequested();
    void raceDataRequested();
    void resultsRequested();
    void settingsRequested(bool modal);
    void helpRequested();
    void versionRequested();
    void endRequested();

private:
    void buildMenus();
    void paintTitleCard();

    QWidget* m_client = nullptr;
    ts::ui::Canvas* m_canvas = nullptr;
};

} // namespace ts::shell
