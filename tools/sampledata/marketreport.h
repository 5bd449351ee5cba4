#pragma once
// The betting market of a data root measured from its filed results: the return of 100 yen to win
// on each popularity rank, of betting every runner and every quinella, the largest payouts, the
// winning margins, the dead heats and the going. It reads the files as the program does, so it
// measures what was written, whatever wrote it.
#include <QString>

namespace ts::sampledata {

// The report as text, one figure a line; false with *error set when the root holds no filed day.
bool marketReport(const QString& root, QString* report, QString* error);

} // namespace ts::sampledata
