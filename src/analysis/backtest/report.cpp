/*
 * Turns counted figures and ready-made bootstrap intervals into rows of text cells and single
 * lines of text. Shares of runners or tickets get their Wilson interval here, from the same two
 * counts as the percentage beside it, while return rates look theirs up in ReturnIntervals by
 * ticket. The figures and intervals passed together must therefore come from the same races. Cells
 * are matched to headings by position alone, so a column added to one has to be added at the same
 * place in the other.
 */
#include "analysis/backtest/report.h"

#include "platform/text.h"

using namespace Qt::StringLiterals;

namespace ts::backtest {

QString rateText(long long part, long long whole)
{
    // The part may exceed the whole when it is a payback: 11850 yen on 10000 staked gives
    // "118.5%". A zero whole is caught first, as the division would give infinity or NaN.
    return whole == 0 ? u"-"_s : QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%';
}

QString intervalText(const std::optional<Interval>& i)
{
    if (!i)
        return u"-"_s;
    // The text carries no percent sign; a caller that wants one appends it, as the ledger does.
    return QString::number(100 * i->low, 'f', 1) + u'-' + QString::number(100 * i->high, 'f', 1);
}

namespace {
QString yen(long long amount) { return u"¥" + QString::number(amount); }
QString rateOf(const TicketCounts& m) { return rateText(m.payback, m.stake); }
const QString& interval95() { static const QString t = u8("95%区間"); return t; }

// A rate and its interval: two cells.
QStringList share(long long part, long long whole)
{
    return {rateText(part, whole), intervalText(wilson(part, whole))};
}
QStringList returnOf(const Figures& f, const ReturnIntervals& r, Ticket t)
{
    // `t` may also be MarkWin plus a mark, since `rate` has a slot for those tickets too.
    return {rateOf(ticketsOf(f, t)), intervalText(r.rate[std::size_t(t)])};
}

// Points of percentage with their sign: "+17.9".
QString points(double fraction) { return (fraction >= 0 ? u"+"_s : QString()) + QString::number(100 * fraction, 'f', 1); }

Table groupsTable(const std::vector<Group>& groups, const Report& r)
{
    Table t{{u8("区分"), u8("レース"), u8("◎頭数"), u8("◎1着率"), interval95(), u8("◎3着内率"), interval95(),
             u8("単勝推奨"), interval95(), u8("馬連推奨"), interval95(), u8("単勝1人気"), interval95(),
             u8("馬連1・2人気"), interval95()},
            {}};
    const auto row = [&](const QString& label, const Figures& f, const ReturnIntervals& returns) {
        const MarkCounts& h = f.marks[Honmei];
        QStringList cells = QStringList{label, QString::number(f.races), QString::number(h.runners)}
            + share(h.wins, h.runners) + share(h.top3, h.runners);
        // This order decides which heading a rate falls under: seven cells stand before it and
        // four times two follow, fifteen as in the headings.
        for (const Ticket k : {RecommendedWin, RecommendedQuinella, FavouriteWin, FavouriteQuinella})
            cells += returnOf(f, returns, k);
        t.rows.push_back(cells);
    };
    for (const Group& g : groups)
        row(g.key.label, g.figures, g.returns);
    // The total has intervals of its own from the report, because the groups' intervals cannot be
    // added up.
    row(u8("合計"), r.total, r.returns);
    return t;
}
} // namespace

QString summaryText(const Report& r)
{
    QString text = u"バックテスト  " + QString::number(r.total.days) + u"日  " + QString::number(r.total.races)
                 + u"レース  対象外 " + QString::number(r.skipped.size());
    if (r.total.noQuinellaPool > 0)
        text += u8("  馬連の払戻なし %1レース (印と単勝だけ数えました)").arg(r.total.noQuinellaPool);
    return text;
}

Table marksTable(const Figures& f, const ReturnIntervals& returns)
{
    Table t{{u8("印"), u8("頭数"), u8("1着"), u8("1着率"), interval95(), u8("2着内"), u8("2着内率"), interval95(),
             u8("3着内"), u8("3着内率"), interval95(), u8("単勝回収率"), interval95()},
            {}};
    // The index serves twice: as the place in `marks` and, added to MarkWin (4), as the ticket
    // whose return is shown, so mark 2 reads ticket 6.
    for (int m = 0; m < MarkCount; ++m) {
        const MarkCounts& c = f.marks[std::size_t(m)];
        t.rows.push_back(QStringList{m == NoMark ? u8("無印") : markText(Mark(m)), QString::number(c.runners),
                                     QString::number(c.wins)}
                         + share(c.wins, c.runners) + QStringList{QString::number(c.top2)} + share(c.top2, c.runners)
                         + QStringList{QString::number(c.top3)} + share(c.top3, c.runners)
                         + returnOf(f, returns, Ticket(MarkWin + m)));
    }
    return t;
}

Table ticketsTable(const Figures& f, const ReturnIntervals& returns)
{
    Table t{{u8("馬券"), u8("点数"), u8("的中"), u8("的中率"), interval95(), u8("投資"), u8("払戻"), u8("回収率"),
             interval95()},
            {}};
    // std::pair decays the literals to const char*, which lets labels of different lengths share
    // one list.
    for (const auto& [label, k] : {std::pair{"単勝 推奨", RecommendedWin}, std::pair{"馬番連勝 推奨", RecommendedQuinella},
                                   std::pair{"単勝 1番人気", FavouriteWin},
                                   std::pair{"馬番連勝 1・2番人気", FavouriteQuinella}}) {
        const TicketCounts c = ticketsOf(f, k);
        t.rows.push_back(QStringList{u8(label), QString::number(c.tickets), QString::number(c.hits)}
                         + share(c.hits, c.tickets) + QStringList{yen(c.stake), yen(c.payback)} + returnOf(f, returns, k));
    }
    return t;
}

Table breakdownTable(const Report& r) { return groupsTable(r.groups, r); }

Table partsTable(const Report& r) { return groupsTable(r.parts, r); }

QStringList versusFavouriteLines(const Figures& f, const ReturnIntervals& returns)
{
    QStringList lines;
    for (const auto& [label, ours, theirs, interval] :
         {std::tuple{"推奨単勝 − 1番人気: ", RecommendedWin, FavouriteWin, &returns.winOverFavourite},
          std::tuple{"推奨馬連 − 1・2番人気: ", RecommendedQuinella, FavouriteQuinella, &returns.quinellaOverFavourite}}) {
        const TicketCounts a = ticketsOf(f, ours), b = ticketsOf(f, theirs);
        QString line = u8(label);
        // Without a stake on either side there is no rate to subtract, so the whole line shows a
        // dash.
        if (a.stake == 0 || b.stake == 0)
            line += u'-';
        else {
            // The difference is in points of percentage, not a ratio: 9790 back on 10000 less 8000
            // back on 10000 is 0.979 - 0.8, shown as "+17.9 pt".
            line += points(double(a.payback) / double(a.stake) - double(b.payback) / double(b.stake)) + u" pt";
            if (*interval)
                line += u" (95%: " + points((*interval)->low) + u" … " + points((*interval)->high) + u')';
        }
        lines << line;
    }
    return lines;
}

} // namespace ts::backtest
