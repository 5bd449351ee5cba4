#include "cli/cli.h"

#include "analysis/backtest/backtest.h"
#include "analysis/backtest/report.h"
#include "analysis/ownmarkstats.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli backtest [--root DIR] [--from DATE] [--to DATE] [--course NAME] [--by KEY]\n"
    "                      [--split DATE] [--standard FILE] [--own] [--json | --csv]\n"
    "\n"
    "Runs the prediction of the runner board over every race of every filed race day that has its\n"
    "results filed, and counts it against the results: how often each mark finished first, in the\n"
    "first two and in the first three; what the recommended tickets (win on places 1 and 2 of the\n"
    "recommended order, the quinella pairs of the tickets window) would have returned at 100 yen a\n"
    "ticket; and the same for the favourites (popularity 1 to win, 1 and 2 in a quinella). Every rate\n"
    "comes with its 95% interval: Wilson for the shares of runners and tickets, a bootstrap over races\n"
    "(2000 resamples, a fixed seed) for the return rates and for the recommended tickets' return less\n"
    "the favourites'. Races that cannot be counted are listed with the reason. Nothing in the data\n"
    "root is changed.\n"
    "\n"
    "  --root DIR      the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --from DATE     only days from this date (the results file's date), inclusive: YYYYMMDD, or\n"
    "                  YYMMDD with 69-99 as 1969-1999 and 00-68 as 2000-2068\n"
    "  --to DATE       only days up to this date, inclusive\n"
    "  --course NAME   only days at this racecourse (東京, 中山, ...)\n"
    "  --by KEY        one row per group of races: course, surface, distance, class, runners, going,\n"
    "                  month or year\n"
    "  --split DATE    the days before this date and the days from it on, counted apart as well\n"
    "  --standard FILE the prediction reads this standard-time file instead of the data root's\n"
    "  --json          one JSON object (UTF-8) instead of the table\n"
    "  --csv           the rows of the breakdown (or the total alone) as CSV (UTF-8)\n"
    "  --own           also the user's own marks, over the races counted that the user marked: how\n"
    "                  each own mark and each of the program's marks of those races finished, and\n"
    "                  a win ticket on every ◎ of either (with the table or --json, not --csv)\n"
    "\n"
    "Exit status: 0 counted, 1 a reference file is missing, 2 bad arguments or no usable data root.";

const char* const Usage =
    "usage: turfscan-cli backtest [--root DIR] [--from DATE] [--to DATE] [--course NAME] [--by KEY]\n"
    "                             [--split DATE] [--standard FILE] [--own] [--json | --csv]";

using backtest::Mark;
using backtest::MarkCounts;
using backtest::Figures;
using backtest::Report;
using backtest::ReturnIntervals;
using backtest::TicketCounts;


QString markKey(Mark m) { return m == backtest::NoMark ? u"none"_s : backtest::markText(m); }

// An interval as [low, high] in fractions; null for none.
QJsonValue intervalJson(const std::optional<backtest::Interval>& i)
{
    return i ? QJsonValue(QJsonArray{i->low, i->high}) : QJsonValue();
}

// A share as a fraction; null when there is nothing to share.
QJsonValue rateJson(long long part, long long whole)
{
    return whole == 0 ? QJsonValue() : QJsonValue(double(part) / double(whole));
}

QJsonObject ticketsJson(const Figures& f, const ReturnIntervals& returns, backtest::Ticket kind)
{
    const TicketCounts t = backtest::ticketsOf(f, kind);
    return {{u"tickets"_s, t.tickets},
            {u"hits"_s, t.hits},
            {u"hits95"_s, intervalJson(backtest::wilson(t.hits, t.tickets))},
            {u"stake"_s, t.stake},
            {u"return"_s, t.payback},
            {u"returnRate"_s, rateJson(t.payback, t.stake)},
            {u"return95"_s, intervalJson(returns.rate[std::size_t(kind)])}};
}

// The recommended tickets' return rate less the favourites', and its interval.
QJsonObject versusJson(const Figures& f, const std::optional<backtest::Interval>& interval, backtest::Ticket ours,
                       backtest::Ticket theirs)
{
    const TicketCounts a = backtest::ticketsOf(f, ours), b = backtest::ticketsOf(f, theirs);
    const QJsonValue difference = a.stake && b.stake
        ? QJsonValue(double(a.payback) / double(a.stake) - double(b.payback) / double(b.stake))
        : QJsonValue();
    return {{u"difference"_s, difference}, {u"difference95"_s, intervalJson(interval)}};
}

QJsonArray skippedJson(const Report& r)
{
    QJsonArray skipped;
    for (const backtest::Skipped& s : r.skipped)
        skipped.append(QJsonObject{{u"day"_s, s.day}, {u"race"_s, s.race}, {u"why"_s, backtest::whyText(s.why)}});
    return skipped;
}

QJsonObject figuresJson(const Figures& f, const ReturnIntervals& returns)
{
    using namespace backtest;
    QJsonObject marks;
    for (int m = 0; m < MarkCount; ++m) {
        const MarkCounts& c = f.marks[std::size_t(m)];
        marks.insert(markKey(Mark(m)), QJsonObject{{u"runners"_s, c.runners},
                                                   {u"wins"_s, c.wins},
                                                   {u"top2"_s, c.top2},
                                                   {u"top3"_s, c.top3},
                                                   {u"wins95"_s, intervalJson(wilson(c.wins, c.runners))},
                                                   {u"top2_95"_s, intervalJson(wilson(c.top2, c.runners))},
                                                   {u"top3_95"_s, intervalJson(wilson(c.top3, c.runners))},
                                                   {u"winReturn"_s, c.winPayback},
                                                   {u"winReturnRate"_s, rateJson(c.winPayback, c.runners * Stake)},
                                                   {u"winReturn95"_s, intervalJson(returns.rate[std::size_t(MarkWin + m)])}});
    }
    QJsonObject o{
        {u"days"_s, f.days},
        {u"races"_s, f.races},
        {u"marks"_s, marks},
        {u"win"_s, ticketsJson(f, returns, RecommendedWin)},
        {u"quinella"_s, ticketsJson(f, returns, RecommendedQuinella)},
        {u"baseline"_s,
         QJsonObject{{u"win"_s, ticketsJson(f, returns, FavouriteWin)},
                     {u"quinella"_s, ticketsJson(f, returns, FavouriteQuinella)}}},
        {u"versusBaseline"_s,
         QJsonObject{{u"win"_s, versusJson(f, returns.winOverFavourite, RecommendedWin, FavouriteWin)},
                     {u"quinella"_s,
                      versusJson(f, returns.quinellaOverFavourite, RecommendedQuinella, FavouriteQuinella)}}},
    };
    if (f.noQuinellaPool > 0) // days imported without payouts: their races bought no quinella
        o.insert(u"races_without_quinella"_s, f.noQuinellaPool);
    return o;
}

QJsonArray groupsJson(const std::vector<backtest::Group>& groups)
{
    QJsonArray out;
    for (const backtest::Group& g : groups) {
        QJsonObject o = figuresJson(g.figures, g.returns);
        o.insert(u"key"_s, g.key.label);
        out.append(o);
    }
    return out;
}

// The plain backtest's object: the figures of all races and the races left out; with a split, its
// date and the figures of its parts.
QJsonObject totalJson(const Report& r, std::optional<int> split)
{
    QJsonObject o = figuresJson(r.total, r.returns);
    o.insert(u"skipped"_s, skippedJson(r));
    if (split) {
        o.insert(u"split"_s, QString::number(*split % 1000000).rightJustified(6, u'0'));
        o.insert(u"parts"_s, groupsJson(r.parts));
    }
    return o;
}

QJsonObject breakdownJson(backtest::Key by, const Report& r, std::optional<int> split)
{
    return {{u"by"_s, backtest::keyName(by)}, {u"groups"_s, groupsJson(r.groups)}, {u"total"_s, totalJson(r, split)}};
}

// Cells of one table: the first column left-aligned, the rest right-aligned, each as wide as its
// widest cell.
QString tableRow(const QStringList& cells, const std::vector<int>& widths)
{
    QString line = padRight(cells[0], widths[0]);
    for (qsizetype i = 1; i < cells.size(); ++i)
        line += u' ' + padLeft(cells[i], widths[std::size_t(i)]);
    return line;
}

void printHeading(const Report& r)
{
    out(backtest::summaryText(r));
    out({});
}

// A table of the core's wording; the first column keeps a gap of two after its widest cell.
void printTable(const backtest::Table& t)
{
    std::vector<int> widths(std::size_t(t.headings.size()));
    const auto widen = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], columns(cells[i]) + (i == 0 ? 2 : 0));
    };
    widen(t.headings);
    for (const QStringList& row : t.rows)
        widen(row);
    out(tableRow(t.headings, widths));
    for (const QStringList& row : t.rows)
        out(tableRow(row, widths));
}

void printLines(const QStringList& lines, const QString& prefix = {})
{
    for (const QString& line : lines)
        out(prefix + line);
}

// With a split: its parts and the whole side by side, and each part against the favourites.
void printParts(const Report& r)
{
    if (r.parts.empty())
        return;
    out({});
    printTable(backtest::partsTable(r));
    for (const backtest::Group& part : r.parts)
        printLines(backtest::versusFavouriteLines(part.figures, part.returns), part.key.label + u"  ");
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
    printTable(backtest::marksTable(report.total, report.returns));
    out({});
    printTable(backtest::ticketsTable(report.total, report.returns));
    printLines(backtest::versusFavouriteLines(report.total, report.returns));
    printParts(report);
    printSkipped(report);
}

// One row of a breakdown: the label and the figures that tell where ◎ pays.
struct BreakdownRow {
    QString label;
    const Figures* f;
    const ReturnIntervals* returns;
};
// The groups of the breakdown, the parts of a split, then the whole.
std::vector<BreakdownRow> breakdownRows(const Report& r)
{
    std::vector<BreakdownRow> rows;
    for (const std::vector<backtest::Group>* groups : {&r.groups, &r.parts})
        for (const backtest::Group& g : *groups)
            rows.push_back({g.key.label, &g.figures, &g.returns});
    rows.push_back({u8("合計"), &r.total, &r.returns});
    return rows;
}

void printBreakdown(const Report& r)
{
    printHeading(r);
    printTable(backtest::breakdownTable(r));
    printParts(r);
    printSkipped(r);
}

// A share in percent with one decimal, empty when there is nothing to share: a CSV number.
QString csvRate(long long part, long long whole)
{
    return whole == 0 ? QString() : QString::number(100.0 * double(part) / double(whole), 'f', 1);
}

// An interval's ends in percent with one decimal, both empty for none: two CSV numbers.
QStringList csvInterval(const std::optional<backtest::Interval>& i)
{
    if (!i)
        return {QString(), QString()};
    return {QString::number(100 * i->low, 'f', 1), QString::number(100 * i->high, 'f', 1)};
}

// The rows of the text breakdown in CSV, with the counts behind the rates; the 95 % intervals
// follow the columns of before, so that a reader of those finds them where they were.
void printCsv(const Report& r)
{
    using namespace backtest;
    out(u"key,days,races,honmeiRunners,honmeiWins,honmeiWinRate,honmeiTop3,honmeiTop3Rate,"
        u"winStake,winReturn,winReturnRate,quinellaStake,quinellaReturn,quinellaReturnRate,"
        u"favouriteWinStake,favouriteWinReturn,favouriteWinReturnRate,"
        u"favouriteQuinellaStake,favouriteQuinellaReturn,favouriteQuinellaReturnRate,"
        u"honmeiWinRate95Low,honmeiWinRate95High,honmeiTop3Rate95Low,honmeiTop3Rate95High,"
        u"winReturnRate95Low,winReturnRate95High,quinellaReturnRate95Low,quinellaReturnRate95High,"
        u"favouriteWinReturnRate95Low,favouriteWinReturnRate95High,"
        u"favouriteQuinellaReturnRate95Low,favouriteQuinellaReturnRate95High"_s);
    constexpr std::array<Ticket, 4> Bought = {RecommendedWin, RecommendedQuinella, FavouriteWin, FavouriteQuinella};
    for (const BreakdownRow& row : breakdownRows(r)) {
        const Figures& f = *row.f;
        const MarkCounts& h = f.marks[Honmei];
        QStringList cells = {csvCell(row.label), QString::number(f.days), QString::number(f.races), QString::number(h.runners),
                             QString::number(h.wins), csvRate(h.wins, h.runners), QString::number(h.top3),
                             csvRate(h.top3, h.runners)};
        for (const Ticket k : Bought) {
            const TicketCounts t = ticketsOf(f, k);
            cells << QString::number(t.stake) << QString::number(t.payback) << csvRate(t.payback, t.stake);
        }
        cells << csvInterval(wilson(h.wins, h.runners)) << csvInterval(wilson(h.top3, h.runners));
        for (const Ticket k : Bought)
            cells << csvInterval(row.returns->rate[std::size_t(k)]);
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
    const auto tickets = [](const TicketCounts& t) {
        return QJsonObject{{u"tickets"_s, t.tickets}, {u"hits"_s, t.hits}, {u"stake"_s, t.stake}, {u"return"_s, t.payback},
                           {u"returnRate"_s, rateJson(t.payback, t.stake)}};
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
            {u"win"_s, QJsonObject{{u"own"_s, tickets(c.ownHonmeiWin)}, {u"program"_s, tickets(c.programHonmeiWin)}}}};
}

void printOwn(const ownmarks::Counts& c)
{
    out({});
    out(ownmarks::summaryText(c));
    out({});
    printTable(ownmarks::marksTable(c));
    out({});
    printTable(ownmarks::winTable(c));
}

} // namespace

QStringList courseNames()
{
    QStringList names;
    for (const Racecourse& r : racecourses())
        names << u8(r.name);
    names << u8(OtherCourseName);
    return names;
}

QStringList backtestKeyNames()
{
    QStringList names;
    for (const backtest::Key k : backtest::Keys)
        names << backtest::keyName(k);
    return names;
}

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
        err(u"backtest: --by needs one of " + backtestKeyNames().join(u' '));
        return ExitUsage;
    }
    if (!by.isNull())
        options.by = backtest::keyNamed(by);
    if (!takeDate(args, u"backtest"_s, u"--from"_s, &filter.from) || !takeDate(args, u"backtest"_s, u"--to"_s, &filter.to)
        || !takeDate(args, u"backtest"_s, u"--split"_s, &filter.split))
        return ExitUsage;
    bool noFile = false;
    const QString standard = takeOption(args, u"--standard"_s, &noFile);
    if (noFile) {
        err(u"backtest: --standard needs a standard-time file"_s);
        return ExitUsage;
    }
    if (!standard.isNull()) {
        // Resolved before the data root becomes the working directory.
        const QFileInfo file(standard);
        if (!file.isFile() || !file.isReadable()) {
            err(u"backtest: --standard: cannot read the standard-time file " + standard);
            return ExitUsage;
        }
        filter.standardTimes = file.absoluteFilePath();
    }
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
        ownMarks.emplace(root::dir(), filter.standardTimes);
        options.onRace = [&](const backtest::RaceOutcome& race) { ownMarks->add(race.day, race.race); };
    }
    FileTable files;
    Report report;
    const openday::ReferenceResult ref = backtest::run(files, options, report);
    if (ref != openday::ReferenceResult::Opened) {
        err(u"backtest: " + openday::message(ref));
        return ExitFailed;
    }
    if (ownMarks && !ownMarks->error().isEmpty()) {
        err(u"backtest: "_s + ownMarks->error());
        return ExitFailed;
    }
    printUnreadable(u"backtest"_s, report.unreadable);
    if (json) {
        QJsonObject o = options.by ? breakdownJson(*options.by, report, filter.split) : totalJson(report, filter.split);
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
