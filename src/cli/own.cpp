#include "cli/cli.h"

#include "analysis/ledger.h"
#include "datastore/own/ownstore.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const OwnHelp =
    "turfscan-cli own export FILE [--root DIR]\n"
    "turfscan-cli own import FILE [--root DIR]\n"
    "\n"
    "The user's own marks, notes on horses and bets, kept in own.sqlite in the data root, as one JSON\n"
    "file (the form is in the README): export writes the whole store to FILE (- for stdout), import\n"
    "adds what FILE holds to the store. An entry equal to one in the store is kept once; a runner the\n"
    "store has marked otherwise keeps its mark. A bad entry is named with its place and nothing of the\n"
    "file is imported.\n"
    "\n"
    "Exit status: 0 done, 1 the file or the store could not be read or written, or a bad entry,\n"
    "2 bad arguments or no usable data root.";

const char* const BetsHelp =
    "turfscan-cli bets [--root DIR] [--from DATE] [--to DATE] [--course NAME] [--ticket TYPE]\n"
    "                  [--mark MARK] [--by KEY] [--json | --csv | --excel]\n"
    "\n"
    "The ledger of the bets recorded in the runner board's windows, each settled from its day's\n"
    "results file when that is filed (a bet on a race without results stays open and adds nothing to\n"
    "the totals): the bets, then the stake, return, return rate and profit of the settled ones.\n"
    "\n"
    "  --from DATE     only bets on days from this date (the results file's; YYYYMMDD or YYMMDD),\n"
    "                  inclusive; open bets have no date and are left out by --from and --to\n"
    "  --to DATE       only bets on days up to this date, inclusive\n"
    "  --course NAME   only bets at this racecourse (東京, 中山, ...)\n"
    "  --ticket TYPE   only bets of this type: 単勝, 複勝, 枠連, 馬連, ワイド, 馬単, 3連複 or 3連単\n"
    "  --mark MARK     only bets on a horse the user marked so (◎ ○ ▲ △ ☆ ×, or none)\n"
    "  --by KEY        totals by month, year, course, ticket, mark (yours of the horses bet on),\n"
    "                  surface, distance, class or jockey (of a win or place bet) as well\n"
    "  --json          one JSON object (UTF-8): bets, total and, with --by, groups\n"
    "  --csv           the bets (with --by: the groups) as CSV (UTF-8)\n"
    "  --excel         the same CSV for a spreadsheet: a byte order mark first, and a cell that\n"
    "                  would be taken for a formula (= + - @ first) written with a leading '\n"
    "\n"
    "Exit status: 0 listed, 1 the store could not be read, 2 bad arguments or no usable data root.";

own::Store& store()
{
    static own::Store s; // one store for the one command of the run
    s.setRoot(root::dir());
    return s;
}

} // namespace

QStringList ticketNames()
{
    QStringList names;
    for (int t = 0; t < own::TicketCount; ++t)
        names << own::ticketText(own::Ticket(t));
    return names;
}

QStringList ownMarkNames()
{
    QStringList names;
    for (int m = 1; m < own::MarkCount; ++m)
        names << own::markText(own::Mark(m));
    return names << u"none"_s;
}

QStringList ledgerKeyNames()
{
    QStringList names;
    for (ledger::By by : ledger::Bys)
        names << ledger::byName(by);
    return names;
}

int ownCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(OwnHelp));
        return ExitOk;
    }
    const QDir startDir = QDir::current();
    if (!takeRoot(args))
        return ExitUsage;
    if (args.size() != 2 || (args[0] != u"export" && args[0] != u"import")) {
        err(u"usage: turfscan-cli own export|import FILE [--root DIR]"_s);
        return ExitUsage;
    }
    const bool toStdout = args[1] == u"-";
    const QString file = startDir.absoluteFilePath(args[1]);
    if (args[0] == u"export") {
        const std::optional<QByteArray> json = store().exportJson();
        if (!json) {
            err(u"own export: "_s + store().error());
            return ExitFailed;
        }
        if (toStdout) {
            out(QString::fromUtf8(*json).trimmed());
            return ExitOk;
        }
        QString why;
        if (!fs::writeAtomically(file, *json, &why)) {
            err(u"own export: cannot write "_s + fs::shownName(file) + u": "_s + why + u" (the file there is kept as it was)"_s);
            return ExitFailed;
        }
        return ExitOk;
    }
    QByteArray bytes;
    QString why;
    if (!fs::readFile(file, 256 << 20, &bytes, &why)) {
        err(u"own import: cannot read "_s + file + u": "_s + why);
        return ExitFailed;
    }
    const own::ImportResult r = store().importJson(bytes);
    if (!r.ok) {
        err(u"own import: "_s + file + u": "_s + r.error + u"; nothing imported"_s);
        return ExitFailed;
    }
    out(u"印 %1件  メモ %2件  馬券 %3件 追加"_s.arg(r.marks).arg(r.notes).arg(r.bets));
    if (r.kept)
        out(u"別の印がついている馬 %1頭: 印はそのまま"_s.arg(r.kept));
    return ExitOk;
}

namespace {

QJsonValue rateJson(const ledger::Totals& t)
{
    const auto r = t.returnRate();
    return r ? QJsonValue(*r) : QJsonValue(QJsonValue::Null);
}

QJsonValue intervalJson(const std::optional<backtest::Interval>& i)
{
    return i ? QJsonValue(QJsonArray{i->low, i->high}) : QJsonValue(QJsonValue::Null);
}

QJsonObject totalsJson(const ledger::Totals& t)
{
    return {{u"bets"_s, t.bets},         {u"open"_s, t.open},     {u"hits"_s, t.hits},
            {u"hits95"_s, intervalJson(t.hits95)}, {u"stake"_s, t.stake}, {u"payout"_s, t.payout},
            {u"profit"_s, t.profit()},   {u"return"_s, rateJson(t)}, {u"return95"_s, intervalJson(t.return95)}};
}

QJsonObject betJson(const ledger::Entry& e)
{
    QJsonArray marks;
    for (own::Mark m : e.marks)
        marks.append(m == own::Mark::None ? QJsonValue(QJsonValue::Null) : QJsonValue(own::markText(m)));
    return {{u"day"_s, e.bet.day},
            {u"race"_s, e.bet.race},
            {u"date"_s, e.date ? QJsonValue(ledger::dateText(e.date)) : QJsonValue(QJsonValue::Null)},
            {u"course"_s, e.course},
            {u"ticket"_s, own::ticketText(e.bet.ticket)},
            {u"numbers"_s, e.bet.numbers},
            {u"stake"_s, e.bet.stake},
            {u"settled"_s, e.result.settled},
            {u"hit"_s, e.result.hit},
            {u"payout"_s, e.result.payout},
            {u"marks"_s, marks}};
}

QString totalsLine(const QString& label, const ledger::Totals& t)
{
    return padRight(label, 10) + padLeft(QString::number(t.bets), 6) + padLeft(QString::number(t.hits), 6)
         + padLeft(yen(QString::number(t.stake)), 12) + padLeft(yen(QString::number(t.payout)), 12)
         + padLeft(ledger::returnText(t), 9) + padLeft(ledger::return95Text(t), 14)
         + padLeft(yen(QString::number(t.profit())), 12)
         + padLeft(QString::number(t.open), 8);
}

void printLedger(const std::vector<ledger::Entry>& bets, const std::optional<ledger::By>& by)
{
    out(padRight(u"開催日"_s, 16) + padLeft(u"R"_s, 3) + u"  "_s + padRight(u"日付"_s, 11) + padRight(u"券種"_s, 5)
        + padRight(u"買い目"_s, 7) + padLeft(u"金額"_s, 10) + u"  "_s + padRight(u"結果"_s, 5) + padLeft(u"払戻"_s, 10));
    for (const ledger::Entry& e : bets)
        out(padRight(cell(e.bet.day), 16) + padLeft(QString::number(e.bet.race), 3) + u"  "_s
            + padRight(ledger::dateText(e.date), 11) + padRight(own::ticketText(e.bet.ticket), 5)
            + padRight(e.bet.numbers, 7) + padLeft(yen(QString::number(e.bet.stake)), 10) + u"  "_s
            + padRight(!e.result.settled ? u"未確定"_s : e.result.hit ? u"的中"_s : u"外れ"_s, 5)
            + padLeft(e.result.settled ? yen(QString::number(e.result.payout)) : QString(), 10));
    out({});
    const QString heading = padRight(u"区分"_s, 10) + padLeft(u"点数"_s, 6) + padLeft(u"的中"_s, 6)
                          + padLeft(u"投資"_s, 12) + padLeft(u"払戻"_s, 12) + padLeft(u"回収率"_s, 9)
                          + padLeft(u"95%区間"_s, 14) + padLeft(u"収支"_s, 12) + padLeft(u"未確定"_s, 8);
    out(heading);
    if (by)
        for (const ledger::Group& g : ledger::groups(bets, *by))
            out(totalsLine(g.label, g.totals));
    out(totalsLine(u"合計"_s, ledger::totals(bets)));
}

void printCsvGroups(const std::vector<ledger::Group>& groups, csv::Style style)
{
    outCsv(u"key,bets,hits,stake,payout,profit,return,open"_s.split(u','), style, true);
    for (const ledger::Group& g : groups) {
        const auto r = g.totals.returnRate();
        outCsv({cell(g.label), QString::number(g.totals.bets), QString::number(g.totals.hits),
                QString::number(g.totals.stake), QString::number(g.totals.payout), QString::number(g.totals.profit()),
                r ? QString::number(*r, 'f', 4) : QString(), QString::number(g.totals.open)},
               style, false);
    }
}

} // namespace

int betsCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(BetsHelp));
        return ExitOk;
    }
    bool json = false, csv = false;
    csv::Style style;
    if (!takeFormat(args, u"bets"_s, &json, &csv, &style))
        return ExitUsage;
    ledger::Filter filter;
    if (!takeDate(args, u"bets"_s, u"--from"_s, &filter.from) || !takeDate(args, u"bets"_s, u"--to"_s, &filter.to))
        return ExitUsage;
    bool missing = false;
    filter.course = takeOption(args, u"--course"_s, &missing);
    const QString ticket = takeOption(args, u"--ticket"_s, &missing);
    if (!ticket.isNull() && !(filter.ticket = own::ticketNamed(ticket)))
        missing = true;
    const QString mark = takeOption(args, u"--mark"_s, &missing);
    if (!mark.isNull() && !(filter.mark = mark == u"none" ? std::optional(own::Mark::None) : own::markNamed(mark)))
        missing = true;
    const QString byText = takeOption(args, u"--by"_s, &missing);
    std::optional<ledger::By> by;
    if (!byText.isNull() && !(by = ledger::byNamed(byText)))
        missing = true;
    if (missing) {
        err(u"bets: --course NAME, --ticket "_s + ticketNames().join(u'|') + u", --mark ◎|○|▲|△|☆|×|none, "
            u"--by "_s + ledgerKeyNames().join(u'|'));
        return ExitUsage;
    }
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"bets: unexpected " + args.first());
        return ExitUsage;
    }

    const std::vector<ledger::Entry> all = ledger::entries(store());
    if (!store().error().isEmpty()) {
        err(u"bets: "_s + store().error());
        return ExitFailed;
    }
    const std::vector<ledger::Entry> bets = ledger::filtered(all, filter);
    if (json) {
        QJsonArray list;
        for (const ledger::Entry& e : bets)
            list.append(betJson(e));
        QJsonObject o{{u"bets"_s, list}, {u"total"_s, totalsJson(ledger::totals(bets))}};
        if (by) {
            QJsonArray groups;
            for (const ledger::Group& g : ledger::groups(bets, *by)) {
                QJsonObject go = totalsJson(g.totals);
                go.insert(u"key"_s, g.label);
                groups.append(go);
            }
            o.insert(u"by"_s, ledger::byName(*by));
            o.insert(u"groups"_s, groups);
        }
        out(jsonText(o));
    } else if (csv) {
        if (by) {
            printCsvGroups(ledger::groups(bets, *by), style);
        } else {
            const std::vector<QStringList> rows = ledger::csvRows(bets);
            for (std::size_t i = 0; i < rows.size(); ++i)
                outCsv(rows[i], style, i == 0);
        }
    } else {
        printLedger(bets, by);
    }
    return ExitOk;
}

} // namespace ts::cli
