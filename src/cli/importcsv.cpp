#include "cli/cli.h"

#include "csv/in/csvimport.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/writerlock.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli import-csv [--root DIR] [--skip-bad-rows] [--no-wait] [--json] FILE...\n"
    "\n"
    "Imports race results and cards from CSV files into the data tree: a results file (one row per\n"
    "runner per race) and its payouts file (wide or long form), recognised by their header rows, in\n"
    "UTF-8 (with or without BOM) or CP932. The rows are kept in runs.sqlite in the data root; every\n"
    "race day they hold is filed as its card and horse file, and its results file when the rows have\n"
    "places, with past runs and statistics from the rows imported before. A day filed from an archive\n"
    "is left as it is. docs/csv.md lists the headers and value forms.\n"
    "\n"
    "  --root DIR       the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --skip-bad-rows  leave out the rows that cannot be read (listed) instead of importing nothing\n"
    "  --no-wait        when another import or writer holds the data root, stop at once (exit 1)\n"
    "  --json           the summary as one JSON object: days_new, days_rebuilt, races, rows,\n"
    "                   rows_skipped, values_cut, problems\n"
    "\n"
    "A bad row is named as FILE:LINE:COLUMN. Without FILE, only what an interrupted import left to\n"
    "write is written. Exit status: 0 imported, 1 nothing imported (bad rows, an unreadable file, the\n"
    "root held by another writer) or the output could not be written, 2 bad arguments or no usable\n"
    "data root.";

} // namespace

int importCsvCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    const bool skip = takeFlag(args, u"--skip-bad-rows"_s);
    const bool json = takeFlag(args, u"--json"_s);
    const bool noWait = takeFlag(args, u"--no-wait"_s);
    const QDir startDir = QDir::current();
    if (!takeRoot(args))
        return ExitUsage;
    QStringList paths;
    for (const QString& a : args)
        paths << (a == u"-" ? a : startDir.absoluteFilePath(a));
    fs::createFolder(root::kaisai());
    fs::createFolder(root::seiseki());

    const WriterLock lock = lockWriter(u"turfscan-cli import-csv"_s, noWait);
    if (!lock.held())
        return ExitFailed;
    const csvin::Summary s = csvin::importFiles(paths, {skip, {}});
    if (json) {
        QJsonArray problems;
        for (const QString& p : s.problems)
            problems.append(p);
        QJsonObject o{{u"days_new"_s, s.daysNew},   {u"days_rebuilt"_s, s.daysRebuilt},
                      {u"races"_s, s.races},        {u"rows"_s, s.rows},
                      {u"rows_skipped"_s, s.rowsSkipped}, {u"values_cut"_s, s.valuesCut},
                      {u"problems"_s, problems}};
        if (!s.error.isEmpty())
            o.insert(u"error"_s, s.error);
        out(jsonText(o));
    } else {
        for (const QString& p : s.problems)
            out(shown(p));
        if (!s.error.isEmpty())
            err(u"import-csv: " + s.error);
        out(u"新しい日 %1、作り直した日 %2、レース %3、行 %4、除いた行 %5、切り詰めた値 %6"_s.arg(s.daysNew)
                .arg(s.daysRebuilt)
                .arg(s.races)
                .arg(s.rows)
                .arg(s.rowsSkipped)
                .arg(s.valuesCut));
    }
    return s.ok() ? ExitOk : ExitFailed;
}

} // namespace ts::cli
