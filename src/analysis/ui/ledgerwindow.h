#pragma once
// The ledger of the user's bets: filters by period, racecourse, ticket type and the user's mark
// of the horse bet on; the bets settled from the filed results; the totals (stake, return, return
// rate, profit) in all and by month, year, racecourse or ticket type; the running profit as a line;
// CSV export. It reads the store and the results files on its own, so it stays open across days.
#include "analysis/ledger.h"

#include <QWidget>

class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineSeries;
class QPushButton;
class QTableWidget;

namespace ts::ledger {

class LedgerWindow : public QWidget {
    Q_OBJECT
public:
    explicit LedgerWindow(own::Store& store, QWidget* parent = nullptr);

    // Reads the store and settles the bets again, with the filters as they are set.
    void refresh();
    // The bets shown, as CSV, into `path`; false, with a message, when it cannot be written.
    bool exportCsv(const QString& path);
    const std::vector<Entry>& shown() const { return m_shown; }
    Filter filter() const;

    QCheckBox* period = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QComboBox* course = nullptr;
    QComboBox* ticket = nullptr;
    QComboBox* mark = nullptr;
    QTableWidget* bets = nullptr;
    QLabel* totals = nullptr;
    QComboBox* groupBy = nullptr; // data: the By
    QTableWidget* groups = nullptr;
    QChartView* profit = nullptr;
    QLineSeries* profitLine = nullptr;
    QPushButton* csvButton = nullptr;

private:
    void fillBets();
    void fillGroups();
    void fillChart();
    void chooseCsvFile();

    own::Store& m_store;
    std::vector<Entry> m_all, m_shown;
};

} // namespace ts::ledger
