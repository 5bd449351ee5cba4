#pragma once
// The window 条件別成績: every runner of the filed races by a key chosen from a list (or two, a
// pivot), with a filter, a period, a racecourse and a split; the groups' table sortable by any column,
// a bar chart of the chosen rate with its 95 % whiskers and the baseline, the pivot's cells shaded by
// how far they are from the baseline. A group double-clicked lists its races; a race double-clicked
// is asked for on the board. The first pass over the tree and the counting run on a thread of their
// own, with progress and 中止.
#include "analysis/stats/stats.h"

#include <QWidget>

#include <memory>
#include <optional>

class QBarSeries;
class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QThread;
class QTimer;

namespace ts::backtest {
class Whiskers;
}

namespace ts::stats {

class StatsWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatsWindow(QWidget* parent = nullptr);
    ~StatsWindow() override;

    // Starts a count with the choices as they are; false while one is going or a choice is wrong.
    bool start();
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    const Table& table() const { return m_table; }
    const Facts& facts() const { return m_facts; }
    // Lists the races of group `row` of the table (as it is sorted) under it.
    void showRacesOf(int row);

    // The rates the chart and the pivot show.
    enum Rate { WinRate, Top2Rate, Top3Rate, WinReturn, PlaceReturn, RateCount };

    QCheckBox* period = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QComboBox* course = nullptr;
    QCheckBox* splitAt = nullptr;
    QDateEdit* split = nullptr;
    QSpinBox* minRunners = nullptr;
    QComboBox* rowKey = nullptr;    // data: the Key
    QComboBox* columnKey = nullptr; // なし, then the keys
    QComboBox* whereKey = nullptr;  // すべて, then the keys
    QComboBox* whereValue = nullptr;
    QComboBox* rate = nullptr;      // data: the Rate
    QPushButton* runButton = nullptr;
    QPushButton* stopButton = nullptr;
    QTableWidget* groups = nullptr;
    QChartView* chart = nullptr;
    QBarSeries* bars = nullptr;
    QLineSeries* baseline = nullptr;
    QLabel* races = nullptr; // what the race list holds
    QTableWidget* raceList = nullptr;
    QLabel* note = nullptr;  // hidden groups, and the groups outside by chance
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;

Q_SIGNALS:
    void finished();
    // A race of the list double-clicked: the card file's name and the race number.
    void raceRequested(const QString& day, int race);

private:
    struct Run;
    Query query() const;
    void fillWhereValues();
    void runEnded();
    void showProgress();
    void showTable();
    void showChart();

    std::shared_ptr<Run> m_run;
    QThread* m_thread = nullptr;
    QTimer* m_progressTimer = nullptr;
    Facts m_facts;
    OwnMarks m_own;
    Query m_query; // of the table shown
    Table m_table;
    std::vector<GroupRace> m_races; // of the race list
    backtest::Whiskers* m_whiskers = nullptr;
};

} // namespace ts::stats
