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
    explicit Form14(QWidget* parent = nullptr);

    // Race k of the toolbar, as its button does; a race the card file lacks is ignored.
    void selectRace(int race);
    // The race on display, when one is.
    const std::optional<RaceView>& race() const { return m_race; }

    // The switchable columns; each shows one of its views at a time.
    enum Column { BameiColumn, SeiColumn, SekiColumn, KishuColumn, ColumnCount };

Q_SIGNALS:
    // The menu's バックテスト… entry.
    void backtestRequested();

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

    void backToMain();
    void exitProgram();
    void print();

    ui::Controls m_ui;
    QLabel* m_moveHyouji = nullptr;
    QHash<QObject*, Target> m_targets;
    QObject* m_pressed = nullptr;
    std::optional<RaceView> m_race;
    std::array<int, ColumnCount> m_view{};
};

} // namespace ts::board
