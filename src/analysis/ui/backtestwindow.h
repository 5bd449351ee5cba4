#pragma once
// The backtest window: filters, then a run's results on tabs (so that it fits a laptop's screen):
// the marks and tickets tables with their 95 % intervals, the parts of a split, the cumulative
// return rate by date with the interval of the recommended win tickets as a band and the split
// marked, the ◎ rates per group of a breakdown with their intervals as whiskers, and the user's
// own marks beside the program's. Before the first run it says how to start one. A run goes on a
// thread of its own, so the window stays live, shows how far it is and can stop it; closing the
// window stops it too.
#include "analysis/backtest/backtest.h"
#include "analysis/ui/backtestcharts.h"
#include "analysis/ownmarkstats.h"
#include "platform/ui/busy.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>

class QAreaSeries;
class QBarSeries;
class QBoxLayout;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QPushButton;
class QTableWidget;
class QThread;
class QTimer;

namespace ts::backtest {


class BacktestWindow : public QWidget {
    Q_OBJECT
public:
    explicit BacktestWindow(QWidget* parent = nullptr);
    ~BacktestWindow() override;

    // Its page of the help file.
    static constexpr const char* HelpPage = "backtest";


    // Starts a run with the filters as they are set; false, and nothing started, while one is going.
    bool start();
    // Asks the run to stop after the day it is counting; it shows what it counted so far.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    // What the last finished run counted.
    const Report& report() const { return m_report; }
    // The user's own marks over the races it counted that the user marked.
    const ownmarks::Counts& ownCounts() const { return m_own; }

    // The cumulative return lines: recommended win and quinella, favourite win and quinella.
    enum Line { WinLine, QuinellaLine, FavouriteWinLine, FavouriteQuinellaLine, LineCount };

    // The whiskers over each group's bars: ◎1着率 and ◎3着内率, in group order.
    const std::vector<RateIntervals>& rateIntervals() const;

    QCheckBox* period = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QComboBox* course = nullptr;
    QComboBox* surface = nullptr;
    QComboBox* distance = nullptr;
    QComboBox* raceClass = nullptr;
    QCheckBox* splitAt = nullptr; // counts the days before `split` and from it on apart
    QDateEdit* split = nullptr;
    QCheckBox* otherStandard = nullptr; // reads `standardFile` instead of the root's standard times
    QLineEdit* standardFile = nullptr;
    QPushButton* browseStandard = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* helpButton = nullptr;
    QStackedWidget* results = nullptr; // `emptyHint` until the first run, then `resultTabs`
    QLabel* emptyHint = nullptr;
    QTabWidget* resultTabs = nullptr;  // 成績, 分割前後, 回収率の推移, 区分別, 自分の印
    QLabel* partsHint = nullptr;       // on 分割前後 after a run without a split
    QTableWidget* marks = nullptr;
    QTableWidget* tickets = nullptr;
    QLabel* versus = nullptr;       // the recommended tickets against the favourites
    QTableWidget* parts = nullptr;  // with a split: its parts and the whole; hidden without
    QLabel* partsVersus = nullptr;
    QLabel* ownSummary = nullptr;      // "自分の印  12レース"
    QTableWidget* ownMarks = nullptr;  // the user's marks beside the program's, over the races marked
    QTableWidget* ownWins = nullptr;   // a win ticket on each ◎ of both
    QChartView* returns = nullptr;
    std::array<QLineSeries*, LineCount> returnLines{};
    QAreaSeries* returnBand = nullptr; // the 95 % interval of 単勝 推奨 so far
    QLineSeries* breakEven = nullptr;  // 100 %
    QLineSeries* splitLine = nullptr;  // upright at the split date; empty without a split
    QComboBox* breakdown = nullptr; // data: the Key
    QChartView* rates = nullptr;
    QBarSeries* rateBars = nullptr; // ◎1着率 and ◎3着内率, one entry per group
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;

Q_SIGNALS:
    // A run ended, completed or stopped, and its figures are shown.
    void finished();
    void helpRequested();

private:
    struct Run;
    // ◎ counts of the groups of every breakdown key, by group order.
    using Groups = std::array<std::map<int, Group>, Keys.size()>;

    Options options() const;
    void buildFilters(QBoxLayout* into);
    void buildRunOptions(QBoxLayout* into);
    void runEnded();
    // The split date at the middle of the filed days with results.
    void splitInTheMiddle();
    void showProgress();
    void showTables();
    void showReturns();
    void showRates();

    std::shared_ptr<Run> m_run; // shared with the thread while it runs
    QThread* m_thread = nullptr;
    QTimer* m_progressTimer = nullptr;
    std::optional<ui::BusyCursor> m_busy;
    Report m_report;
    ownmarks::Counts m_own;
    QString m_ownError; // why the own marks could not be read, shown in place of their counts
    std::array<QList<QPointF>, LineCount> m_points; // x: the race's place in time (raceX), y: return rate in percent
    QList<qreal> m_raceX;                           // of each race counted, in order
    std::array<QList<QPointF>, 2> m_band;           // low and high ends of the band
    Groups m_groups;
    Whiskers* m_whiskers = nullptr;
    QWidget* m_partsPanel = nullptr; // the parts table and its lines
    int m_splitShown = 0;            // the split of the results shown (yyyymmdd); 0 for none
    bool m_splitChosen = false;      // the user set the split date: it is not put in the middle
    bool m_settingSplit = false;
};

} // namespace ts::backtest
