#pragma once
// The runner board: a toolbar of race buttons and commands, the race heading, one row per runner
// with its switchable columns and run scores, the four top-six lists, the payouts and a status line
// of hints. It renders what loadRace() reads; it computes nothing of its own.
#include "analysis/raceview.h"
#include "platform/ui/layout.h"

#include <QMainWindow>

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace ts::board {

class PictureButton;

class Form14 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form14(const FileTable& files, QWidget* parent = nullptr);

    // Race k of the toolbar, as its button does; a race the card file lacks is ignored.
    void selectRace(int race);
    // The race on display, when one is.
    const std::optional<RaceView>& race() const { return m_race; }

    // The switchable columns; each shows one of its views at a time.
    enum Column { BameiColumn, SeiColumn, SekiColumn, KishuColumn, ColumnCount };

Q_SIGNALS:
    // What the user asked for; the flow shows it.
    void raceCardRequested();
    void horseRequested(const RaceView& race, int runner);
    void pastRunRequested(const RaceView& race, int runner, int run);
    void personRequested(const RaceView& race, int runner, bool trainer);
    void resultsRequested(const RaceView& race);
    void ticketsRequested(const RaceView& race);
    void graphRequested(const RaceView& race);
    void helpRequested();
    void versionRequested();
    void backRequested(); // to the main window, every file closed
    void endRequested();  // after the user confirmed
    // Before another race is shown: the windows of the race on display close.
    void raceChanging();
    void backtestRequested(); // the menu's バックテスト… entry

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a label of the board stands for, for its hint and its click.
    enum class Cell { Other, Bamei, Sei, Seki, Kishu, Sou };
    struct Target {
        Cell cell = Cell::Other;
        int row = 0;
        int run = 0; // 1 to 5 for Sou
    };

    void buildMenu();
    void buildToolbar();
    void watchLabels();
    PictureButton* button(const char* name) const;

    void nextView(Column c);
    void fillColumns();
    void fillRows();
    void fillLists();
    void fillPayouts();
    void clearPayouts();
    void setHint(const QString& text);
    QString hintFor(const Target& t) const;
    void clicked(const Target& t);

    void exitProgram();
    void print();

    const FileTable& m_files;
    ui::Controls m_ui;
    QLabel* m_moveHyouji = nullptr;
    QHash<QObject*, Target> m_targets;
    QObject* m_pressed = nullptr;
    std::optional<RaceView> m_race;
    std::array<int, ColumnCount> m_view{};
};

} // namespace ts::board
