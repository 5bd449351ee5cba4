#include "cli/cli.h"

#include "analysis/backtest.h"
#include "datastore/racecourse.h"
#include "platform/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli backtest [--root DIR] [--from YYMMDD] [--to YYMMDD] [--course NAME] [--json]\n"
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
    "  --json          one JSON object (UTF-8) instead of the table\n"
    "\n"
    "Exit status: 0 counted, 1 a reference file is missing, 2 bad arguments or no usable data root.";

const char* const Usage =
    "usage: turfscan-cli backtest [--root DIR] [--from YYMMDD] [--to YYMMDD] [--course NAME] [--json]";

using backtest::Mark;
using backtest::MarkCounts;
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

QJsonObject reportJson(const Report& r)
{
    QJsonArray skipped;
    for (const backtest::Skipped& s : r.skipped)
        skipped.append(QJsonObject{{u"day"_s, s.day}, {u"race"_s, s.race}, {u"why"_s, backtest::whyText(s.why)}});
    QJsonObject marks;
    for (int m = 0; m < backtest::MarkCount; ++m) {
        const MarkCounts& c = r.marks[std::size_t(m)];
        marks.insert(markKey(Mark(m)), QJsonObject{{u"runners"_s, c.runners},
                                                   {u"wins"_s, c.wins},
                                                   {u"top2"_s, c.top2},
                                                   {u"top3"_s, c.top3}});
    }
    return {
        {u"days"_s, r.days},
        {u"races"_s, r.races},
        {u"skipped"_s, skipped},
        {u"marks"_s, marks},
        {u"win"_s, ticketsJson(r.win)},
        {u"quinella"_s, ticketsJson(r.quinella)},
        {u"baseline"_s,
         QJsonObject{{u"win"_s, ticketsJson(r.favouriteWin)}, {u"quinella"_s, ticketsJson(r.favouriteQuinella)}}},
    };
}

// A share as a percentage with one decimal; "-" when there is nothing to share.
QString rate(long long part, long long whole)
{
    return whole == 0 ? u"-"_s : QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%';
}


// Cells of one table: the first column left-aligned at `first` columns, the rest right-aligned.
QString tableRow(const QStringList& cells, int first, const std::vector<int>& widths)
{
    QString line = padRight(cells[0], first);
    for (qsizetype i = 1; i < cells.size(); ++i)
        line += u' ' + padLeft(cells[i], widths[std::size_t(i - 1)]);
    return line;
}

void printReport(const Report& r)
{
    out(u"バックテスト  " + QString::number(r.days) + u"日  " + QString::number(r.races) + u"レース  対象外 "
        + QString::number(r.skipped.size()));
    out({});

    const std::vector<int> markWidths = {6, 6, 7, 6, 8, 6, 8};
    out(tableRow({u"印"_s, u"頭数"_s, u"1着"_s, u"1着率"_s, u"2着内"_s, u"2着内率"_s, u"3着内"_s,
                  u"3着内率"_s},
                 6, markWidths));
    for (int m = 0; m < backtest::MarkCount; ++m) {
        const MarkCounts& c = r.marks[std::size_t(m)];
        const QString label = m == backtest::NoMark ? u"無印"_s : backtest::markText(Mark(m));
        out(tableRow({label, QString::number(c.runners), QString::number(c.wins), rate(c.wins, c.runners),
                      QString::number(c.top2), rate(c.top2, c.runners), QString::number(c.top3),
                      rate(c.top3, c.runners)},
                     6, markWidths));
    }
    out({});

    const std::vector<int> ticketWidths = {6, 6, 7, 10, 10, 7};
    out(tableRow({u"馬券"_s, u"点数"_s, u"的中"_s, u"的中率"_s, u"投資"_s, u"払戻"_s, u"回収率"_s}, 20,
                 ticketWidths));
    const auto tickets = [&](const char* label, const TicketCounts& t) {
        out(tableRow({u8(label), QString::number(t.tickets), QString::number(t.hits), rate(t.hits, t.tickets),
                      yen(QString::number(t.stake)), yen(QString::number(t.payback)), rate(t.payback, t.stake)},
                     20, ticketWidths));
    };
    tickets("単勝 推奨", r.win);
    tickets("馬番連勝 推奨", r.quinella);
    tickets("単勝 1番人気", r.favouriteWin);
    tickets("馬番連勝 1・2番人気", r.favouriteQuinella);

    if (r.skipped.empty())
        return;
    out({});
    out(u"対象外"_s);
    out(padRight(u"開催日"_s, 16) + padLeft(u"レース"_s, 6) + u"  " + u"理由"_s);
    for (const backtest::Skipped& s : r.skipped)
        out(padRight(s.day, 16) + padLeft(s.race == 0 ? u"-"_s : QString::number(s.race) + u'R', 6) + u"  "
            + backtest::whyText(s.why));
}

// "--name YYMMDD" taken from `args` into *key; false (with the message printed) when it is not a date.
bool takeDate(QStringList& args, const QString& name, std::optional<int>* key)
{
    bool missing = false;
    const QString value = takeOption(args, name, &missing);
    if (missing) {
        err(u"backtest: " + name + u" needs a date YYMMDD");
        return false;
    }
    if (value.isNull())
        return true;
    *key = backtest::dateKey(value);
    if (!*key) {
        err(u"backtest: " + name + u" needs a date YYMMDD such as 960921, not " + value);
        return false;
    }
    return true;
}

} // namespace

int backtestCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    const bool json = takeFlag(args, u"--json"_s);
    backtest::Filter filter;
    if (!takeDate(args, u"--from"_s, &filter.from) || !takeDate(args, u"--to"_s, &filter.to))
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
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"backtest: unexpected argument " + args.first());
        err(u8(Usage));
        return ExitUsage;
    }

    FileTable files;
    Report report;
    const openday::ReferenceResult ref = backtest::run(files, filter, report);
    if (ref != openday::ReferenceResult::Opened) {
        err(u"backtest: " + openday::message(ref));
        return ExitFailed;
    }
    if (json)
        out(QString::fromUtf8(QJsonDocument(reportJson(report)).toJson(QJsonDocument::Indented)).trimmed());
    else
        printReport(report);
    return ExitOk;
}

} // namespace ts::cli
