#include "analysis/ownmarkstats.h"

#include "analysis/ledger.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "analysis/prediction/prediction.h"
#include "platform/text.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ts::ownmarks {

namespace {

backtest::Mark programMark(const QString& text)
{
    for (int m = 0; m < backtest::NoMark; ++m)
        if (text == backtest::markText(backtest::Mark(m)))
            return backtest::Mark(m);
    return backtest::NoMark;
}

void count(backtest::MarkCounts& c, std::optional<int> place)
{
    ++c.runners;
    if (!place || *place < 1)
        return;
    c.wins += *place == 1;
    c.top2 += *place <= 2;
    c.top3 += *place <= 3;
}

void buyWin(backtest::TicketCounts& t, const QString& day, int race, int runner,
            const std::optional<results::Payouts>& paid)
{
    const ledger::Settlement s =
        ledger::settle({0, day, race, own::Ticket::Win, QString::number(runner), backtest::Stake}, paid);
    ++t.tickets;
    t.hits += s.hit;
    t.stake += backtest::Stake;
    t.payback += s.payout;
}

} // namespace

bool Counter::openDay(const QString& day)
{
    if (day == m_day)
        return m_dayOpen;
    m_day = day;
    m_dayOpen = false;
    const QString card = openday::findCardFile(day);
    if (!m_referenceOpen)
        m_referenceOpen = openday::openReferenceFiles(m_files, m_standardTimes) == openday::ReferenceResult::Opened;
    if (card.isEmpty() || !m_referenceOpen)
        return false;
    const QFileInfo info(card);
    m_dayOpen = openday::openDay(m_files, info.absolutePath() + u'/', info.fileName()) == openday::DayResult::Opened
             && m_files.isOpen(ResultsFileNo);
    return m_dayOpen;
}

void Counter::add(const QString& day, int race)
{
    const std::map<int, own::Mark> marks = m_store.marks(day, race);
    if (m_error.isEmpty())
        m_error = m_store.error();
    if (marks.empty() || !openDay(day))
        return;
    const RecordFile* resultsFile = m_files.file(ResultsFileNo);
    if (!results::hasRace(resultsFile, race))
        return;
    const prediction::Result p =
        prediction::predict(m_files.at(CardFileNo), m_files.at(HorseFileNo), m_files.at(StandardTimeFileNo), race);
    const std::optional<results::Payouts> paid = results::readPayouts(resultsFile, race);
    ++m_counts.races;
    for (int n = 1; n <= p.runners; ++n) {
        const std::optional<int> place = results::readLine(*resultsFile, race, n).place.value;
        const auto own = marks.find(n);
        const own::Mark mine = own == marks.end() ? own::Mark::None : own->second;
        const backtest::Mark theirs = programMark(p.mark[std::size_t(n)]);
        count(m_counts.own[std::size_t(mine)], place);
        count(m_counts.program[std::size_t(theirs)], place);
        if (mine == own::Mark::Honmei)
            buyWin(m_counts.ownHonmeiWin, day, race, n, paid);
        if (theirs == backtest::Honmei)
            buyWin(m_counts.programHonmeiWin, day, race, n, paid);
    }
}

backtest::Table marksTable(const Counts& c)
{
    backtest::Table t{{u"印"_s, u"自分頭数"_s, u"自分1着率"_s, u"自分2着内率"_s, u"自分3着内率"_s, u"予想頭数"_s,
                       u"予想1着率"_s, u"予想2着内率"_s, u"予想3着内率"_s},
                      {}};
    const auto cells = [](const backtest::MarkCounts* m) {
        if (!m)
            return QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s};
        return QStringList{QString::number(m->runners), backtest::rateText(m->wins, m->runners),
                           backtest::rateText(m->top2, m->runners), backtest::rateText(m->top3, m->runners)};
    };
    // Each own mark beside the program's mark of the same rank; ☆ has none, × stands by Ｘ.
    struct Row {
        QString label;
        std::optional<own::Mark> mine;
        std::optional<backtest::Mark> theirs;
    };
    const std::vector<Row> rows = {
        {own::markText(own::Mark::Honmei), own::Mark::Honmei, backtest::Honmei},
        {own::markText(own::Mark::Taikou), own::Mark::Taikou, backtest::Taikou},
        {own::markText(own::Mark::Tanana), own::Mark::Tanana, backtest::Tanana},
        {own::markText(own::Mark::Renka), own::Mark::Renka, backtest::Renka},
        {own::markText(own::Mark::Hoshi), own::Mark::Hoshi, std::nullopt},
        {own::markText(own::Mark::Batsu) + u' ' + backtest::markText(backtest::Batsu), own::Mark::Batsu, backtest::Batsu},
        {u"無印"_s, own::Mark::None, backtest::NoMark},
    };
    for (const Row& r : rows)
        t.rows.push_back(QStringList{r.label} + cells(r.mine ? &c.own[std::size_t(*r.mine)] : nullptr)
                         + cells(r.theirs ? &c.program[std::size_t(*r.theirs)] : nullptr));
    return t;
}

backtest::Table winTable(const Counts& c)
{
    backtest::Table t{{u"馬券"_s, u"点数"_s, u"的中"_s, u"的中率"_s, u"投資"_s, u"払戻"_s, u"回収率"_s}, {}};
    for (const auto& [label, w] : {std::pair{"単勝 自分の◎", &c.ownHonmeiWin}, std::pair{"単勝 予想の◎", &c.programHonmeiWin}})
        t.rows.push_back({u8(label), QString::number(w->tickets), QString::number(w->hits),
                          backtest::rateText(w->hits, w->tickets), yen(QString::number(w->stake)),
                          yen(QString::number(w->payback)), backtest::rateText(w->payback, w->stake)});
    return t;
}

QString summaryText(const Counts& c) { return u"自分の印  %1レース"_s.arg(c.races); }

} // namespace ts::ownmarks
