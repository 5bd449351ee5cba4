#include "cli/cli.h"

#include "csv/out/export.h"
#include "platform/text.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli export-csv [--root DIR] [--from DATE] [--to DATE] [--excel] --out DIR\n"
    "\n"
    "Writes every filed race day, archive-filed days too, as two CSV files (UTF-8) into the folder\n"
    "--out: results.csv, one row per runner per race, and payouts.csv, one row per paid combination\n"
    "(レースID, 券種, 組番, 払戻金). results.csv also holds a row for each past run that a horse file\n"
    "knows of a race day that is not filed, marked 1 in its column 過去走のみ. docs/csv.md lists the\n"
    "columns and what a CSV cannot carry; turfscan-cli import-csv reads the files back.\n"
    "\n"
    "  --root DIR    the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --from DATE   the first day to write, YYYYMMDD or YYMMDD as for backtest\n"
    "  --to DATE     the last day to write; a day whose results are not filed has no date and is\n"
    "                written only when neither --from nor --to is given\n"
    "  --out DIR     the folder of the two files (made when missing); files of the same names there\n"
    "                are replaced once the new ones are complete\n"
    "  --excel       files for a spreadsheet: UTF-8 with a byte order mark, and a cell that would be\n"
    "                taken for a formula (= + - @ first, not a number) written with a leading '\n"
    "                (not for reading back: without it the cells are exact)\n"
    "\n"
    "Exit status: 0 written, 1 nothing filed, a day's files could not be read or the files could\n"
    "not be written (earlier files stay as they were), 2 bad arguments or no usable data root.";

// A date key YYYYMMDD as a date.
QDate dateOf(const std::optional<int>& key)
{
    return key ? QDate(*key / 10000, *key / 100 % 100, *key % 100) : QDate();
}

} // namespace

int exportCsvCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    const QDir startDir = QDir::current(); // --out is taken from where the command was started
    const csv::Style style = takeFlag(args, u"--excel"_s) ? csv::Style::Spreadsheet : csv::Style::Exact;
    std::optional<int> from, to;
    if (!takeDate(args, u"export-csv"_s, u"--from"_s, &from) || !takeDate(args, u"export-csv"_s, u"--to"_s, &to))
        return ExitUsage;
    const csv::Period period{dateOf(from), dateOf(to)};
    bool missing = false;
    const QString outDir = takeOption(args, u"--out"_s, &missing);
    if (missing || outDir.isEmpty()) {
        err(u"export-csv: --out DIR is required"_s);
        return ExitUsage;
    }
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"export-csv: unexpected argument " + args.first());
        return ExitUsage;
    }
    if (!period.from.isNull() && !period.to.isNull() && period.from > period.to) {
        err(u"export-csv: --from comes after --to"_s);
        return ExitUsage;
    }
    csv::ExportSummary s;
    const QString error = csv::writeExport(startDir.absoluteFilePath(outDir), period, csv::Form::Export, &s, style);
    if (!error.isEmpty()) {
        err(u"export-csv: " + error);
        return ExitFailed;
    }
    out(u"開催日 %1、レース %2、行 %3 (うち過去走のみ %4)、払戻 %5"_s.arg(s.days)
            .arg(s.races)
            .arg(s.rows)
            .arg(s.pastRunRows)
            .arg(s.payoutRows));
    if (s.undatedDays > 0)
        err(u"export-csv: 成績のない開催日 %1 件は日付がないため出力していません (no date: left out of the period)"_s
                .arg(s.undatedDays));
    return ExitOk;
}

} // namespace ts::cli
