#pragma once
// Importing CSV files into the data tree: the rows go into the run store in one transaction, then
// the day files built from the store are written. The command line and the import window share this
// one core. All or nothing: a bad row refuses the whole import unless bad rows are to be skipped.
// The store's commit is the point of the import: a run killed before it leaves store and tree as
// they were; one killed after it leaves every file whole, old or new, and the days still to write
// in the store's pending list, which the next import (also of no file) writes first.
#include <QString>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ts::csvin {

class ColumnMap;

// A race day whose meeting and day numbers the import derived from its date (meetings.h).
struct DerivedDay {
    int date = 0, course = 0, kai = 0, nithi = 0;
};

struct Summary {
    int daysNew = 0, daysRebuilt = 0, races = 0, rows = 0, rowsSkipped = 0, valuesCut = 0;
    int foreignRows = 0;     // rows of races at racecourses other than JRA's, left out
    int firstDate = 0, lastDate = 0; // YYYYMMDD of the races imported, 0 without any
    std::vector<DerivedDay> derivedMeetings;
    QStringList problems;    // bad rows ("file:line:col: text") and days left as filed
    QString error;           // set when nothing was filed (bad rows, a file or the store failed)
    bool cancelled = false;  // stopped before anything was written
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// What an import of the files would bring, read without writing anything.
struct Preview {
    int days = 0, races = 0, rows = 0, payoutRows = 0, badRows = 0, foreignRows = 0;
    int firstDate = 0, lastDate = 0; // YYYYMMDD of the races, 0 without any
    std::vector<DerivedDay> derivedMeetings;
    QStringList problems;
    QStringList notes; // what the column maps change ("file: 列 X は使いません …")
    // The first runners as they would be filed, one line each under sampleHeader().
    QList<QStringList> sample;
    QString error; // a file that cannot be read at all
};

struct Options {
    bool skipBadRows = false;
    // The column map of each file, by its place in the list (none: the file's own header names).
    std::vector<std::shared_ptr<const ColumnMap>> maps;
    // Called now and then with what is being done and how far (0–1000); returning false stops the
    // import, as long as nothing has been written yet.
    std::function<bool(const QString& stage, int permille)> progress;
};

// The data root must be set (root::set) and its writer lock held by the caller.
Summary importFiles(const QStringList& paths, const Options& options);
Preview preview(const QStringList& paths, const std::function<bool(int permille)>& progress = {},
                const std::vector<std::shared_ptr<const ColumnMap>>& maps = {});

// The columns of Preview::sample.
QStringList sampleHeader();

// One file's columns as the import reads them with `map`: its header row, its first data row, the
// field each column is read as (empty when none) and its kind; error when it cannot be read or is
// of no kind.
struct FileColumns {
    QStringList header, first, fields;
    QString kind, error;
};
FileColumns inspect(const QString& path, const ColumnMap* map);

// "2026-06-07 東京 1回2日" for the summaries.
QString derivedText(const DerivedDay& d);
// The line that says how many rows of other racecourses were left out; empty for none.
QString foreignText(int rows, const QSet<QString>& codes);

} // namespace ts::csvin
