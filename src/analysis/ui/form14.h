#pragma once
// The runner board: a toolbar of race buttons and commands, the race heading, one row per runner
// with its switchable columns and run scores, the four top-six lists, the payouts and a status line
// of hints. It renders what loadRace() reads; it computes nothing of its own.
#include "analysis/raceview.h"
#include "datastore/own/ownstore.h"
#include "platform/ui/layout.h"

#include <QMainWindow>

#include <array>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;

namespace ts::board {

class OwnMarksView;
class PictureButton;

class Form14 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form14(const FileTable& files, QWidget* parent = nullptr);
    ~Form14() override;

    // Race k of the toolbar, as its button does; a race the card file lacks is ignored.
    void selectRace(int race);
    // The race on display, when one is.
    const std::optional<RaceView>& race() const { return m_race; }
    // The runner the user's mark keys apply to: the row last clicked; 0 for none.
    int selectedRunner() const { return m_selected; }
    // The menu of the user's marks, as a right-click on row `runner` opens it (not shown).
    QMenu* ownMarkMenu(int runner);
    // The user's marks of the race shown, by horse number, each at the right end of its row's name.
    void showOwnMarks(const std::map<int, own::Mark>& marks);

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
    // After a race is shown (the windows that follow the board refill).
    void raceShown(const RaceView& race);
    // The user's mark for a runner, from the row's menu or the keys 1 to 6 and Delete.
    void ownMarkRequested(const RaceView& race, int runner, ts::own::Mark mark);
    void runnerSelected(int runner);
    void ownMarksRequested(); // the menu's 自分の印・メモ・馬券… entry
    void ledgerRequested();   // the menu's 収支… entry
    void statsRequested();    // the menu's 条件別成績… entry

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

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
    // Rows 1 to 18 of a switchable column from one of its views.
    void fillColumn(Column c, int view);
    void fillRows();
    void fillLists();
    void fillPayouts();
    void clearPayouts();
    void setHint(const QString& text);
    QString hintFor(const Target& t) const;
    void clicked(const Target& t);
    void select(int row);

    void exitProgram();
    void print();

    const FileTable& m_files;
    ui::Controls m_ui;
    QLabel* m_moveHyouji = nullptr;
    QHash<QObject*, Target> m_targets;
    QObject* m_pressed = nullptr;
    std::optional<RaceView> m_race;
    std::array<int, ColumnCount> m_view{};
    int m_selected = 0;
    std::unique_ptr<OwnMarksView> m_ownView;
};

} // namespace ts::board
