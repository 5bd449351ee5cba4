#include "cli/cli.h"

#include "analysis/backtest/backtest.h"
#include "analysis/backtest/report.h"
#include "analysis/ownmarkstats.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli backtest [--root DIR] [--from YYMMDD] [--to YYMMDD] [--course NAME] [--by KEY]\n"
    "                      [--own] [--json | --csv]\n"
    "\n"
    "Runs the prediction of the runner board over every race of every filed race day that has its\n"
    "results filed, and counts it against the results: how often each mark finished first, in the\n"
    "first two and in the first three; what the recommended tickets (win on places 1 and 2 of the\n"
    "recommended order, the quinella pairs of the tickets window) would have returned at 100 yen a\n"
    "ticket; and the same for the favourites (popularity 1 to win, 1 and 2 in a quinella). Races that\n"
    "cannot be counted are listed with the reason. Nothing in the data root is changed.\n"
    "\n"
    "  --root DIR      the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --from YYMMDD   only days from this date (the results file's date), inclusive\n"
    "  --to YYMMDD     only days up to this date, inclusive\n"
    "  --course NAME   only days at this racecourse (東京, 中山, ...)\n"
    "  --by KEY        one row per group of races: course, surface, distance, class, runners, going,\n"
    "                  month or year\n"
    "  --json          one JSON object (UTF-8) instead of the table\n"
    "  --csv           the rows of the breakdown (or the total alone) as CSV (UTF-8)\n"
    "  --own           also the user's own marks, over the races counted that the user marked: how\n"
    "                  each own mark and each of the program's marks of those races finished, and\n"
    "                  a win ticket on every ◎ of either (with the table or --json, not --csv)\n"
    "\n"
    "Exit status: 0 counted, 1 a reference file is missing, 2 bad arguments or no usable data root.";

const char* const Usage =
    "usage: turfscan-cli backtest [--root DIR] [--from YYMMDD] [--to YYMMDD] [--course NAME] [--by KEY]\n"
    "                             [--own] [--json | --csv]";

using backtest::Mark;
using backtest::MarkCounts;
using backtest::Figures;
using backtest::Report;
using backtest::TicketCounts;


// The racecourse names the data tree can hold.
QStringList courseNames()
{
    QStringList names;
    for (const Racecourse& r : racecourses())
        names << u8(r.name);
    names << u8(OtherCourseName);
    return names;
}

QString markKey(Mark m) { return m == backtest::NoMark ? u"none"_s : backtest::markText(m); }

QJsonObject ticketsJson(const TicketCounts& t)
{
    return {{u"tickets"_s, t.tickets}, {u"hits"_s, t.hits}, {u"stake"_s, t.stake}, {u"return"_s, t.payback}};
}

QJsonArray skippedJson(const Report& r)
{
    QJsonArray skipped;
    for (const backtest::Skipped& s : r.skipped)
        skipped.append(QJsonObject{{u"day"_s, s.day}, {u"race"_s, s.race}, {u"why"_s, backtest::whyText(s.why)}});
    return skipped;
}

QJsonObject figuresJson(const Figures& f)
{
    QJsonObject marks;
    for (int m = 0; m < backtest::MarkCount; ++m) {
        const MarkCounts& c = f.marks[std::size_t(m)];
        marks.insert(markKey(Mark(m)), QJsonObject{{u"runners"_s, c.runners},
                                                   {u"wins"_s, c.wins},
                                                   {u"top2"_s, c.top2},
                                                   {u"top3"_s, c.top3}});
    }
    return {
        {u"days"_s, f.days},
        {u"races"_s, f.races},
        {u"marks"_s, marks},
        {u"win"_s, ticketsJson(f.win)},
        {u"quinella"_s, ticketsJson(f.quinella)},
        {u"baseline"_s,
         QJsonObject{{u"win"_s, ticketsJson(f.favouriteWin)}, {u"quinella"_s, ticketsJson(f.favouriteQuinella)}}},
    };
}

// The plain backtest's object: the figures of all races and the races left out.
QJsonObject totalJson(const Report& r)
{
    QJsonObject o = figuresJson(r.total);
    o.insert(u"skipped"_s, skippedJson(r));
    return o;
}

QJsonObject breakdownJson(backtest::Key by, const Report& r)
{
    QJsonArray groups;
    for (const backtest::Group& g : r.groups) {
        QJsonObject o = figuresJson(g.figures);
        o.insert(u"key"_s, g.key.label);
        groups.append(o);
    }
    return {{u"by"_s, backtest::keyName(by)}, {u"groups"_s, groups}, {u"total"_s, totalJson(r)}};
}

// Cells of one table: the first column left-aligned at `first` columns, the rest right-aligned.
QString tableRow(const QStringList& cells, int first, const std::vector<int>& widths)
{
    QString line = padRight(cells[0], first);
    for (qsizetype i = 1; i < cells.size(); ++i)
        line += u' ' + padLeft(cells[i], widths[std::size_t(i - 1)]);
    return line;
}

void printHeading(const Report& r)
{
    out(backtest::summaryText(r));
    out({});
}

// A table of the core's wording, the first column `first` wide and the others `widths`.
void printTable(const backtest::Table& t, int first, const std::vector<int>& widths)
{
    out(tableRow(t.headings, first, widths));
    for (const QStringList& row : t.rows)
        out(tableRow(row, first, widths));
}

void printSkipped(const Report& r)
{
    if (r.skipped.empty())
        return;
    out({});
    out(u"対象外"_s);
    out(padRight(u"開催日"_s, 16) + padLeft(u"レース"_s, 6) + u"  " + u"理由"_s);
    for (const backtest::Skipped& s : r.skipped)
        out(padRight(cell(s.day), 16) + padLeft(s.race == 0 ? u"-"_s : QString::number(s.race) + u'R', 6) + u"  "
            + backtest::whyText(s.why));
}

void printReport(const Report& report)
{
    printHeading(report);
    printTable(backtest::marksTable(report.total), 6, {6, 6, 7, 6, 8, 6, 8});
    out({});
    printTable(backtest::ticketsTable(report.total), 20, {6, 6, 7, 10, 10, 7});
    printSkipped(report);
}

// One row of a breakdown: the label and the figures that tell where ◎ pays.
struct BreakdownRow {
    QString label;
    const Figures* f;
};
std::vector<BreakdownRow> breakdownRows(const Report& r)
{
    std::vector<BreakdownRow> rows;
    for (const backtest::Group& g : r.groups)
        rows.push_back({g.key.label, &g.figures});
    rows.push_back({u8("合計"), &r.total});
    return rows;
}

void printBreakdown(const Report& r)
{
    printHeading(r);
    printTable(backtest::breakdownTable(r), 12, {7, 8, 9, 10, 10, 11, 11});
    printSkipped(r);
}

// A share in percent with one decimal, empty when there is nothing to share: a CSV number.
QString csvRate(long long part, long long whole)
{
    return whole == 0 ? QString() : QString::number(100.0 * double(part) / double(whole), 'f', 1);
}

// The rows of the text breakdown in CSV, with the counts behind the rates.
void printCsv(const Report& r)
{
    out(u"key,days,races,honmeiRunners,honmeiWins,honmeiWinRate,honmeiTop3,honmeiTop3Rate,"
        u"winStake,winReturn,winReturnRate,quinellaStake,quinellaReturn,quinellaReturnRate,"
        u"favouriteWinStake,favouriteWinReturn,favouriteWinReturnRate,"
        u"favouriteQuinellaStake,favouriteQuinellaReturn,favouriteQuinellaReturnRate"_s);
    for (const BreakdownRow& row : breakdownRows(r)) {
        const Figures& f = *row.f;
        const MarkCounts& h = f.marks[backtest::Honmei];
        QStringList cells = {csvCell(row.label), QString::number(f.days), QString::number(f.races), QString::number(h.runners),
                             QString::number(h.wins), csvRate(h.wins, h.runners), QString::number(h.top3),
                             csvRate(h.top3, h.runners)};
        for (const TicketCounts* t : {&f.win, &f.quinella, &f.favouriteWin, &f.favouriteQuinella})
            cells << QString::number(t->stake) << QString::number(t->payback) << csvRate(t->payback, t->stake);
        out(cells.join(u','));
    }
}

// The own marks' counts: by own mark and by the program's mark of the same races, and the ◎ win
// tickets of both.
QJsonObject ownJson(const ownmarks::Counts& c)
{
    const auto counts = [](const MarkCounts& m) {
        return QJsonObject{{u"runners"_s, m.runners}, {u"wins"_s, m.wins}, {u"top2"_s, m.top2}, {u"top3"_s, m.top3}};
    };
    QJsonObject mine, theirs;
    for (int m = 1; m <= own::MarkCount; ++m) {
        const auto mark = own::Mark(m % own::MarkCount); // the marks, then the runners without one
        mine.insert(mark == own::Mark::None ? u"none"_s : own::markText(mark), counts(c.own[std::size_t(mark)]));
    }
    for (int m = 0; m < backtest::MarkCount; ++m)
        theirs.insert(markKey(Mark(m)), counts(c.program[std::size_t(m)]));
    return {{u"races"_s, c.races},
            {u"marks"_s, mine},
            {u"program"_s, theirs},
            {u"win"_s, QJsonObject{{u"own"_s, ticketsJson(c.ownHonmeiWin)}, {u"program"_s, ticketsJson(c.programHonmeiWin)}}}};
}

void printOwn(const ownmarks::Counts& c)
{
    out({});
    out(ownmarks::summaryText(c));
    out({});
    printTable(ownmarks::marksTable(c), 10, {6, 6, 7, 6, 8, 6, 8});
    out({});
    printTable(ownmarks::winTable(c), 20, {6, 6, 7, 10, 10, 7});
}

} // namespace

int backtestCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    bool json = false, csv = false;
    if (!takeFormat(args, u"backtest"_s, &json, &csv))
        return ExitUsage;
    backtest::Options options;
    backtest::Filter& filter = options.filter;
    bool noKey = false;
    const QString by = takeOption(args, u"--by"_s, &noKey);
    if (noKey || (!by.isNull() && !backtest::keyNamed(by))) {
        QStringList keys;
        for (const backtest::Key k : backtest::Keys)
            keys << backtest::keyName(k);
        err(u"backtest: --by needs one of " + keys.join(u' '));
        return ExitUsage;
    }
    if (!by.isNull())
        options.by = backtest::keyNamed(by);
    if (!takeDate(args, u"backtest"_s, u"--from"_s, &filter.from) || !takeDate(args, u"backtest"_s, u"--to"_s, &filter.to))
        return ExitUsage;
    bool missing = false;
    filter.course = takeOption(args, u"--course"_s, &missing);
    if (missing || (!filter.course.isNull() && !courseNames().contains(filter.course))) {
        err(u"backtest: --course needs a racecourse name: " + courseNames().join(u' '));
        return ExitUsage;
    }
    if (filter.from && filter.to && *filter.from > *filter.to) {
        err(u"backtest: --from is after --to"_s);
        return ExitUsage;
    }
    const bool withOwn = takeFlag(args, u"--own"_s);
    if (withOwn && csv) {
        err(u"backtest: --own goes with the table or --json, not --csv"_s);
        return ExitUsage;
    }
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"backtest: unexpected argument " + args.first());
        err(u8(Usage));
        return ExitUsage;
    }

    std::optional<ownmarks::Counter> ownMarks;
    if (withOwn) {
        ownMarks.emplace(root::dir());
        options.onRace = [&](const backtest::RaceOutcome& race) { ownMarks->add(race.day, race.race); };
    }
    FileTable files;
    Report report;
    const openday::ReferenceResult ref = backtest::run(files, options, report);
    if (ref != openday::ReferenceResult::Opened) {
        err(u"backtest: " + openday::message(ref));
        return ExitFailed;
    }
    printUnreadable(u"backtest"_s, report.unreadable);
    if (json) {
        QJsonObject o = options.by ? breakdownJson(*options.by, report) : totalJson(report);
        if (ownMarks)
            o.insert(u"own"_s, ownJson(ownMarks->counts()));
        out(jsonText(o));
    } else if (csv) {
        printCsv(report);
    } else if (options.by) {
        printBreakdown(report);
    } else {
        printReport(report);
    }
    if (ownMarks && !json)
        printOwn(ownMarks->counts());
    return ExitOk;
}

} // namespace ts::cli
