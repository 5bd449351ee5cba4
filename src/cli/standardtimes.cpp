/*
 * Derives a standard-time table from filed results, shows it beside the current one and, on
 * request, puts it in its place. standardTimesCommand reads the options, takes the writer lock if
 * it is to write, reads the current file and passes its bytes with the period and the minimum to
 * standardtimes::derive. The Derivation feeds what follows: toJson or printTable shows its cells,
 * and replaceTable stores its table. Without --write nothing is replaced, so the run serves as a
 * preview.
 */
#include "cli/cli.h"

#include "analysis/standardtimes.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/writerlock.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli standard-times [--root DIR] [--from DATE] [--to DATE] [--min-races N] [--write]\n"
    "                            [--json]\n"
    "\n"
    "Derives a standard-time table from the filed results: for every racecourse, surface and\n"
    "distance of the table, the median winning time of the flat races of class 500万 (code 005) run\n"
    "on good going in the period, the par the shipped table gives. Prints per cell the current value,\n"
    "the derived one, the difference and the number of races behind it. A cell with fewer races than\n"
    "--min-races keeps its current value.\n"
    "\n"
    "  --root DIR       the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --from DATE      only days from this date (the results file's date), inclusive: YYYYMMDD,\n"
    "                   or YYMMDD with 69-99 as 1969-1999 and 00-68 as 2000-2068\n"
    "  --to DATE        only days up to this date, inclusive\n"
    "  --min-races N    races a cell needs to be replaced (default 10)\n"
    "  --write          replace the data root's 基準Ｔ.yes with the derived table, keeping the\n"
    "                   previous file beside it as 基準Ｔ.YYYYMMDD-hhmmss.yes\n"
    "  --no-wait        with --write: refuse at once when another writer holds the data root,\n"
    "                   instead of waiting for it\n"
    "  --json           one JSON object (UTF-8) instead of the table\n"
    "\n"
    "Exit status: 0 done, 1 the standard-time file cannot be read or written, 2 bad arguments.";

const char* const Usage =
    "usage: turfscan-cli standard-times [--root DIR] [--from DATE] [--to DATE] [--min-races N]\n"
    "                                   [--write [--no-wait]] [--json]";

// A default QJsonValue is null, so a missing time stays distinct from 0 in the output.
QJsonValue orNull(std::optional<int> v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonObject toJson(const standardtimes::Derivation& d, int minRaces)
{
    QJsonArray cells;
    for (const standardtimes::Cell& c : d.cells) {
        // Derived minus current, and null unless both are present: 1118 against 1125 gives -7, so
        // a negative value means a shorter derived time.
        const auto difference = c.current && c.derived ? std::optional<int>(*c.derived - *c.current) : std::nullopt;
        // The course number is padded to two digits, 5 to 05, both for the output and as the code
        // that racecourseName looks up.
        cells.append(QJsonObject{{u"course"_s, QString::number(c.course).rightJustified(2, u'0')},
                                 {u"racecourse"_s, racecourseName(QString::number(c.course).rightJustified(2, u'0'))},
                                 {u"surface"_s, standardtimes::surfaceText(c.surface)},
                                 {u"distance"_s, c.distance},
                                 {u"cell"_s, c.cell},
                                 {u"current"_s, orNull(c.current)},
                                 {u"derived"_s, orNull(c.derived)},
                                 {u"difference"_s, orNull(difference)},
                                 {u"races"_s, c.races},
                                 {u"replaced"_s, c.replaced}});
    }
    return {{u"days"_s, d.days}, {u"races"_s, d.races}, {u"min_races"_s, minRaces}, {u"cells"_s, cells}};
}


void printTable(const standardtimes::Derivation& d, int minRaces)
{
    int replaced = 0;
    // replaced is a flag, so adding it up counts the cells. The sum runs over all cells, including
    // those the rows below leave out.
    for (const auto& c : d.cells)
        replaced += c.replaced;
    out(u"基準タイム  %1日  %2レース  置き換え %3 区画 (%4レース以上)"_s.arg(d.days).arg(d.races).arg(replaced).arg(minRaces));
    out(padRight(u"場"_s, 6) + padRight(u"ｺｰｽ"_s, 8) + padLeft(u"距離"_s, 6) + padLeft(u"現在"_s, 9)
        + padLeft(u"算出"_s, 9) + padLeft(u"差"_s, 7) + padLeft(u"ﾚｰｽ"_s, 6));
    for (const standardtimes::Cell& c : d.cells) {
        // A cell without a race in the period has nothing to compare and gets no row here, though
        // toJson still lists it.
        if (c.races == 0)
            continue;
        out(padRight(racecourseName(QString::number(c.course).rightJustified(2, u'0')), 6)
            + padRight(standardtimes::surfaceText(c.surface), 8) + padLeft(QString::number(c.distance) + u'm', 6)
            + padLeft(standardtimes::timeText(c.current), 9) + padLeft(standardtimes::timeText(c.derived), 9)
            + padLeft(standardtimes::differenceText(c), 7) + padLeft(QString::number(c.races), 6) + (c.replaced ? u" *"_s : QString()));
    }
}

} // namespace

int standardTimesCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    const bool json = takeFlag(args, u"--json"_s);
    const bool write = takeFlag(args, u"--write"_s);
    const bool noWait = takeFlag(args, u"--no-wait"_s);
    standardtimes::Period period;
    // A bad --from ends the command before --to is looked at. A date that is not given leaves its
    // side of the period open.
    if (!takeDate(args, u"standard-times"_s, u"--from"_s, &period.from)
        || !takeDate(args, u"standard-times"_s, u"--to"_s, &period.to))
        return ExitUsage;
    bool missing = false;
    const QString min = takeOption(args, u"--min-races"_s, &missing);
    bool number = true;
    // A null string means that the option was not given, and the default applies. A given value
    // must parse in full: 5x clears number, and 0 parses but is refused by the test for less than
    // 1.
    const int minRaces = min.isNull() ? standardtimes::DefaultMinRaces : min.toInt(&number);
    if (missing || !number || minRaces < 1) {
        err(u"standard-times: --min-races needs a number of races from 1, not " + min);
        return ExitUsage;
    }
    // Equal dates pass, since both ends are inclusive and select a single day.
    if (period.from && period.to && *period.from > *period.to) {
        err(u"standard-times: --from is after --to"_s);
        return ExitUsage;
    }
    if (!takeRoot(args))
        return ExitUsage;
    // This has to come after the options have been taken, so that what is left is either a stray
    // word or an unknown option.
    if (!args.isEmpty()) {
        err(u"standard-times: unexpected argument " + args.first());
        err(u8(Usage));
        return ExitUsage;
    }

    // The table is read and written under the writer lock, so no other writer replaces it between.
    WriterLock lock;
    // A preview takes no lock. When writing, lock lives until the function returns and so covers
    // the reading, the derivation and replaceTable.
    if (write) {
        lock = lockWriter(u"turfscan-cli standard-times"_s, noWait);
        if (!lock.held())
            return ExitFailed;
    }
    const QString path = root::dir() + u8(StandardTimeName);
    QByteArray current;
    QString error;
    if (!fs::readFile(path, 1 << 20, &current, &error)) {
        err(u"standard-times: 基準Ｔﾌｧｲﾙが見つかりません (%1: %2)"_s.arg(path, error));
        return ExitFailed;
    }
    const standardtimes::Derivation d = standardtimes::derive(current, period, minRaces);
    // The JSON object is printed at the very end, because the written and kept entries are known
    // only after the replacement. If that fails no JSON comes out, whereas the table has been
    // printed already.
    QJsonObject o = json ? toJson(d, minRaces) : QJsonObject();
    if (!json)
        printTable(d, minRaces);
    if (write) {
        QString kept;
        // An empty string means success; any other text is the reason for the failure.
        const QString problem = standardtimes::replaceTable(d.table, &kept);
        if (!problem.isEmpty()) {
            err(u"standard-times: " + problem);
            return ExitFailed;
        }
        if (json) {
            o.insert(u"written"_s, path);
            // Null says that no previous file was kept.
            o.insert(u"kept"_s, kept.isEmpty() ? QJsonValue() : QJsonValue(kept));
        } else {
            out(u"%1 を書き込みました"_s.arg(path) + (kept.isEmpty() ? QString() : u" (元のﾌｧｲﾙは %1)"_s.arg(kept)));
        }
    }
    if (json)
        out(jsonText(o));
    return ExitOk;
}

} // namespace ts::cli
