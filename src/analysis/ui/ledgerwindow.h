#pragma once
// The ledger of the user's bets: filters by period, racecourse, ticket type and the user's mark
// of the horse bet on; the bets settled from the filed results; the totals (stake, return, return
// rate, profit) in all and by month, year, racecourse, ticket type, the user's marks, surface,
// distance, class or jockey; the running profit by date with each month's profit as a bar; CSV
// export for spreadsheets. It reads the store and the results files on its own, so it stays open
// across days.
#include "analysis/ledger.h"

#include <QWidget>

class QAreaSeries;
class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineSeries;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ts::ledger {

class LedgerWindow : public QWidget {
    Q_OBJECT
public:
    explicit LedgerWindow(own::Store& store, QWidget* parent = nullptr);

    // Its page of the help file.
    static constexpr const char* HelpPage = "ledger";

    // Reads the store and settles the bets again, with the filters as they are set.
    void refresh();
    // The bets shown, as CSV for a spreadsheet, into `path`; false, with a message, when it cannot
    // be written.
    bool exportCsv(const QString& path);
    const std::vector<Entry>& shown() const { return m_shown; }
    Filter filter() const;

    QCheckBox* period = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QComboBox* course = nullptr;
    QComboBox* ticket = nullptr;
    QComboBox* mark = nullptr;
    QStackedWidget* betsArea = nullptr; // the bets, or `betsHint` when there are none to show
    QTableWidget* bets = nullptr;
    QLabel* betsHint = nullptr;
    QLabel* totals = nullptr;
    QComboBox* groupBy = nullptr; // data: the By
    QTableWidget* groups = nullptr;
    QStackedWidget* chartArea = nullptr; // the chart, or `chartHint` before a bet is settled
    QChartView* profit = nullptr;
    QLineSeries* profitLine = nullptr; // the running profit at the end of each day: x ms since the epoch
    QAreaSeries* gainBars = nullptr;   // the months that gained, one bar each
    QAreaSeries* lossBars = nullptr;   // and those that lost
    QLabel* chartHint = nullptr;
    QPushButton* csvButton = nullptr;
    QPushButton* helpButton = nullptr;

Q_SIGNALS:
    void helpRequested();

private:
    void fillBets();
    void fillGroups();
    void fillChart();
    void chooseCsvFile();

    own::Store& m_store;
    std::vector<Entry> m_all, m_shown;
};

} // namespace ts::ledger
