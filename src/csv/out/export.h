#pragma once
// Every filed race day of the data root out to CSV, for a spreadsheet or for another data root's
// CSV import: one row per runner per race, one per paid combination, and a row for each past run a
// horse file holds of a race day that is not filed (marked in 過去走のみ). The columns and what each
// carries are listed in docs/csv.md.
#include "platform/csvwriter.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace ts::csv {

// The results file's columns, in their order.
const QStringList& resultColumns();
// The payout files' columns: the long form (one row per paid combination) and the wide form of
// the public dataset (one row per race).
const QStringList& payoutColumns();
const QStringList& wideOddsColumns();

// Days from `from` to `to`, both inclusive; a null date leaves that end open.
struct Period {
    QDate from, to;
    bool open() const { return from.isNull() && to.isNull(); }
};

// One paid combination: 券種 (単勝 複勝 枠連 馬連), 組番 ("7", "3-5") and the yen paid per 100 yen.
struct Paid {
    QString pool, numbers;
    long long yen = 0;
};

// The wide row of one race's payouts; combinations beyond the columns of their pool are left out.
QStringList wideOddsRow(const QString& raceId, const std::vector<Paid>& paid);

struct ExportSummary {
    int days = 0, races = 0, rows = 0;
    int pastRunRows = 0;  // of those rows, past runs known only from a horse file
    int payoutRows = 0;   // combinations
    int undatedDays = 0;  // days without a date, left out because a period was asked for
};

// Where the rows go as the tree is read, day by day in date order.
class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual void resultRow(const QStringList& cells) = 0;
    virtual void racePayouts(const QString& raceId, const std::vector<Paid>& paid) = 0;
};

// Reads the tree of the data root set by ts::root::set. Empty on success, else what went wrong
// (naming the file); the sink may then have had part of the rows.
QString exportTree(const Period& period, ExportSink& sink, ExportSummary* summary);

enum class Form {
    Export,  // results.csv and payouts.csv (long)
    Dataset, // race_result.csv and odds.csv (wide), as the public dataset names its files
};
// Both files in `dir` (made when missing). Each replaces an earlier file of its name only once it
// is complete, and neither does when the tree cannot be read. Empty on success, else what went wrong.
// Style::Spreadsheet guards formula cells and begins the files with the byte order mark.
QString writeExport(const QString& dir, const Period& period, Form form, ExportSummary* summary,
                    Style style = Style::Exact);

} // namespace ts::csv
