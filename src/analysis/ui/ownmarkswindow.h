#pragma once
// The user's own work on the race on the runner board: each runner with the program's mark, the
// user's mark and the latest note on the horse (with the date it was written), both edited in
// place (a mark also by keys 1 to 6 and Delete on the selected row), the selected horse's latest
// note in full, and the bets recorded for the race. It follows the board: a new race refills it.
#include "analysis/raceview.h"
#include "datastore/own/ownstore.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

namespace ts::ownmarks {

class OwnMarksWindow : public QWidget {
    Q_OBJECT
public:
    explicit OwnMarksWindow(own::Store& store, QWidget* parent = nullptr);

    // Its page of the help file.
    static constexpr const char* HelpPage = "ownmarks";
    // The caption, and the board's menu entry that opens it (with "…").
    static constexpr const char* Title = "自分の印・メモ・馬券";

    // Fills the window with `race` and what the store holds for it.
    void showRace(const RaceView& race);
    // Reads the store again for the race shown (after a change made elsewhere).
    void refresh();
    // Selects the row of `runner`, as the board's selected row.
    void selectRunner(int runner);
    const std::optional<RaceView>& race() const { return m_race; }

    // Columns of the runners table.
    enum Column { UmaColumn, NameColumn, ProgramColumn, OwnColumn, NoteColumn, WrittenColumn, ColumnCount };

    QLabel* heading = nullptr;
    QTableWidget* runners = nullptr; // the own mark a QComboBox per row (objectName "OwnMark<n>")
    QLabel* noteView = nullptr;      // the selected horse's latest note in full, with its date
    QTableWidget* bets = nullptr;    // several rows may be selected for 削除
    QLabel* betTotals = nullptr; // the race's stake, and its return once the results are filed
    QComboBox* ticket = nullptr;
    QLineEdit* numbers = nullptr;
    QSpinBox* stake = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* fromTickets = nullptr; // the recommended tickets of the race, at the stake set
    QPushButton* removeButton = nullptr;
    QPushButton* helpButton = nullptr;

Q_SIGNALS:
    // A mark, a note or a bet was changed here (the ledger window refills).
    void changed();
    void helpRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillRunners();
    void fillBets();
    void markChosen(int runner, int index);
    void noteEdited(QTableWidgetItem* item);
    void addBet();
    void addRecommended();
    void removeBets();
    void showNote();
    bool stored(bool ok); // warns with the store's message on failure

    own::Store& m_store;
    std::optional<RaceView> m_race;
    std::vector<own::Bet> m_bets; // as the bets table lists them
    bool m_filling = false;
};

} // namespace ts::ownmarks
