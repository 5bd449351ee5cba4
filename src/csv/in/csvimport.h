#pragma once
// Importing CSV files into the data tree: the rows go into the run store in one transaction, then
// the day files built from the store are written. The command line and the import window share this
// one core. All or nothing: a bad row refuses the whole import unless bad rows are to be skipped.
// The store's commit is the point of the import: a run killed before it leaves store and tree as
// they were; one killed after it leaves every file whole, old or new, and the days still to write
// in the store's pending list, which the next import (also of no file) writes first.
#include <QString>
#include <QStringList>

#include <functional>

namespace ts::csvin {

struct Summary {
    int daysNew = 0, daysRebuilt = 0, races = 0, rows = 0, rowsSkipped = 0, valuesCut = 0;
    QStringList problems;    // bad rows ("file:line:col: text") and days left as filed
    QString error;           // set when nothing was filed (bad rows, a file or the store failed)
    bool cancelled = false;  // stopped before anything was written
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// What an import of the files would bring, read without writing anything.
struct Preview {
    int days = 0, races = 0, rows = 0, payoutRows = 0, badRows = 0;
    QStringList problems;
    QString error; // a file that cannot be read at all
};

struct Options {
    bool skipBadRows = false;
    // Called now and then with what is being done and how far (0–1000); returning false stops the
    // import, as long as nothing has been written yet.
    std::function<bool(const QString& stage, int permille)> progress;
};

// The data root must be set (root::set) and its writer lock held by the caller.
Summary importFiles(const QStringList& paths, const Options& options);
Preview preview(const QStringList& paths, const std::function<bool(int permille)>& progress = {});

} // namespace ts::csvin
