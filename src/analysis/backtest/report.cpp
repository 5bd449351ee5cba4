#include "analysis/backtest/report.h"

#include "platform/text.h"

using namespace Qt::StringLiterals;

namespace ts::backtest {

QString rateText(long long part, long long whole)
{
    return whole == 0 ? u"-"_s : QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%';
}

namespace {
QString yen(long long amount) { return u"¥" + QString::number(amount); }
QString rateOf(const TicketCounts& t) { return rateText(t.payback, t.stake); }
} // namespace

QString summaryText(const Report& r)
{
    return u"バックテスト  " + QString::number(r.total.days) + u"日  " + QString::number(r.total.races)
        + u"レース  対象外 " + QString::number(r.skipped.size());
}

Table marksTable(const Figures& f)
{
    Table t{{u8("印"), u8("頭数"), u8("1着"), u8("1着率"), u8("2着内"), u8("2着内率"), u8("3着内"), u8("3着内率")}, {}};
    for (int m = 0; m < MarkCount; ++m) {
        const MarkCounts& c = f.marks[std::size_t(m)];
        t.rows.push_back({m == NoMark ? u8("無印") : markText(Mark(m)), QString::number(c.runners),
                          QString::number(c.wins), rateText(c.wins, c.runners), QString::number(c.top2),
                          rateText(c.top2, c.runners), QString::number(c.top3), rateText(c.top3, c.runners)});
    }
    return t;
}

Table ticketsTable(const Figures& f)
{
    Table t{{u8("馬券"), u8("点数"), u8("的中"), u8("的中率"), u8("投資"), u8("払戻"), u8("回収率")}, {}};
    for (const auto& [label, c] : {std::pair{"単勝 推奨", &f.win}, std::pair{"馬番連勝 推奨", &f.quinella},
                                   std::pair{"単勝 1番人気", &f.favouriteWin},
                                   std::pair{"馬番連勝 1・2番人気", &f.favouriteQuinella}})
        t.rows.push_back({u8(label), QString::number(c->tickets), QString::number(c->hits),
                          rateText(c->hits, c->tickets), yen(c->stake), yen(c->payback), rateOf(*c)});
    return t;
}

Table breakdownTable(const Report& r)
{
    Table t{{u8("区分"), u8("レース"), u8("◎1着率"), u8("◎3着内率"), u8("単勝推奨"), u8("馬連推奨"), u8("単勝1人気"),
             u8("馬連1・2人気")},
            {}};
    const auto row = [&](const QString& label, const Figures& f) {
        const MarkCounts& h = f.marks[Honmei];
        t.rows.push_back({label, QString::number(f.races), rateText(h.wins, h.runners), rateText(h.top3, h.runners),
                          rateOf(f.win), rateOf(f.quinella), rateOf(f.favouriteWin), rateOf(f.favouriteQuinella)});
    };
    for (const Group& g : r.groups)
        row(g.key.label, g.figures);
    row(u8("合計"), r.total);
    return t;
}
} // namespace ts::backtest
