#include "analysis/backtest.h"

#include "analysis/raceview.h"
#include "analysis/tickets.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ts::backtest {

const QString& markText(Mark m)
{
    static const std::array<QString, MarkCount> texts = {
        u"◎"_s, u"○"_s, u"▲"_s,
        u"△"_s, u"Ｘ"_s, QString(),
    };
    return texts[std::size_t(m)];
}

QString whyText(Why why)
{
    switch (why) {
    case Why::NoResultsRecord: return u"成績レコードなし"_s;
    case Why::FieldSize: return u"出走頭数が読めない"_s;
    case Why::Payouts: return u"払戻が読めない"_s;
    case Why::Places: return u"着順が読めない"_s;
    case Why::DayFiles: return u"出馬表・馬ﾌｧｲﾙが開けない"_s;
    case Why::NoDate: return u"日付が読めない"_s;
    }
    return {};
}

std::optional<int> dateKey(const QString& yymmdd)
{
    if (yymmdd.size() != 6)
        return std::nullopt;
    for (const QChar c : yymmdd)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int yy = yymmdd.left(2).toInt();
    const int year = (yy >= 50 ? 1900 : 2000) + yy;
    const int month = yymmdd.mid(2, 2).toInt();
    const int day = yymmdd.mid(4, 2).toInt();
    if (!QDate(year, month, day).isValid())
        return std::nullopt;
    return year * 10000 + month * 100 + day;
}

namespace {

Mark markOf(const QString& text)
{
    for (int m = Honmei; m < NoMark; ++m)
        if (text == markText(Mark(m)))
            return Mark(m);
    return NoMark;
}

std::optional<int> number(const QString& digits) { return parseNumber(digits.toLatin1()); }

// What one race pays on the tickets the backtest buys.
struct RacePays {
    struct Win {
        int horse;
        long long yen;
    };
    struct Quinella {
        int a, b;
        long long yen;
    };
    std::vector<Win> win;
    std::vector<Quinella> quinella;
};

// The win and quinella entries of the race; none when one of them cannot be read. A first number
// of 0 is an entry that pays nothing (no winner), so its amount is not needed.
std::optional<RacePays> readPaid(const RecordFile* f, int race)
{
    const auto stored = results::readPayouts(f, race);
    if (!stored)
        return std::nullopt;
    RacePays paid;
    for (const results::Paid& p : stored->win) {
        const auto horse = number(p.first);
        const auto yen = number(p.pay);
        if (!horse || (*horse != 0 && !yen))
            return std::nullopt;
        if (*horse != 0)
            paid.win.push_back({*horse, *yen});
    }
    for (const results::Paid& p : stored->quinella) {
        const auto a = number(p.first);
        const auto b = number(p.second);
        const auto yen = number(p.pay);
        if (!a || (*a != 0 && (!b || !yen)))
            return std::nullopt;
        if (*a != 0)
            paid.quinella.push_back({*a, *b, *yen});
    }
    return paid;
}

void buy(TicketCounts& t, long long payback, bool hit)
{
    ++t.tickets;
    t.stake += Stake;
    t.payback += payback;
    t.hits += hit ? 1 : 0;
}

void buyWin(TicketCounts& t, const RacePays& paid, int horse)
{
    long long yen = 0;
    bool hit = false;
    for (const RacePays::Win& w : paid.win)
        if (w.horse == horse) {
            yen += w.yen;
            hit = true;
        }
    buy(t, yen, hit);
}

void buyQuinella(TicketCounts& t, const RacePays& paid, int a, int b)
{
    long long yen = 0;
    bool hit = false;
    for (const RacePays::Quinella& q : paid.quinella)
        if ((q.a == a && q.b == b) || (q.a == b && q.b == a)) {
            yen += q.yen;
            hit = true;
        }
    buy(t, yen, hit);
}

// Counts race `race` of the day open in `files`; the reason when it cannot be counted.
std::optional<Why> addRace(Report& report, const FileTable& files, int race)
{
    const RecordFile* res = files.file(ResultsFileNo);
    if (!results::hasRace(res, race))
        return Why::NoResultsRecord;
    const int runners = card::runnersOf(files.at(CardFileNo), race);
    if (runners < 1)
        return Why::FieldSize;
    const std::optional<RacePays> paid = readPaid(res, race);
    if (!paid)
        return Why::Payouts;

    std::array<int, card::MaxRunners + 1> place{};
    std::vector<std::pair<int, int>> favourites; // (popularity, horse), readable ranks only
    for (int n = 1; n <= runners; ++n) {
        const qint64 line = results::lineBase(race, n);
        const auto p = res->number(results::LinePlace, line);
        if (!p)
            return Why::Places;
        place[std::size_t(n)] = *p;
        const int popularity = res->number(results::LinePopularity, line).value_or(0);
        if (popularity >= 1 && popularity <= card::MaxRunners)
            favourites.emplace_back(popularity, n);
    }

    const RaceView v = loadRace(files, race);
    ++report.races;
    for (int n = 1; n <= runners; ++n) {
        MarkCounts& m = report.marks[std::size_t(markOf(v.prediction.mark[std::size_t(n)]))];
        const int p = place[std::size_t(n)];
        ++m.runners;
        m.wins += p == 1 ? 1 : 0;
        m.top2 += p >= 1 && p <= 2 ? 1 : 0;
        m.top3 += p >= 1 && p <= 3 ? 1 : 0;
    }

    for (const int horse : tickets::win(v.prediction.recommended))
        buyWin(report.win, *paid, horse);
    for (const tickets::Pair& pair : tickets::quinella(v.prediction.recommended, runners))
        buyQuinella(report.quinella, *paid, pair.first, pair.second);

    std::sort(favourites.begin(), favourites.end()); // a shared rank goes to the lower number first
    if (!favourites.empty())
        buyWin(report.favouriteWin, *paid, favourites[0].second);
    if (favourites.size() >= 2 && runners >= tickets::QuinellaField)
        buyQuinella(report.favouriteQuinella, *paid, favourites[0].second, favourites[1].second);
    return std::nullopt;
}

// The day's date from the first results record whose year, month and day hold a date.
std::optional<int> dayDate(const QString& resultsPath)
{
    RecordFile f;
    if (!f.open(resultsPath))
        return std::nullopt;
    for (int r = 1; r <= card::MaxRaces && results::hasRace(&f, r); ++r) {
        const qint64 b = results::raceBase(r);
        if (const auto key = dateKey(f.text(results::Year, b) + f.text(results::Month, b) + f.text(results::Day, b)))
            return key;
    }
    return std::nullopt;
}

// The day's racecourse as the board names it: from the code of the card's first record.
QString dayCourse(const QString& cardPath)
{
    RecordFile f;
    f.open(cardPath);
    return racecourseName(f.text(card::Course, card::raceBase(1)));
}

} // namespace

openday::ReferenceResult run(FileTable& files, const Filter& filter, Report& report)
{
    report = {};
    const openday::ReferenceResult ref = openday::openReferenceFiles(files);
    if (ref != openday::ReferenceResult::Opened) {
        files.closeAll();
        return ref;
    }
    const bool byDate = filter.from || filter.to;
    for (const QString& path : openday::filedCardFiles()) {
        const QFileInfo card(path);
        const QString name = card.fileName();
        const QString resultsPath = root::seiseki() + openday::resultsFileName(name);
        if (!QFileInfo(resultsPath).isFile())
            continue;
        if (!filter.course.isEmpty() && dayCourse(path) != filter.course)
            continue;
        if (byDate) {
            const std::optional<int> date = dayDate(resultsPath);
            if (!date) {
                report.skipped.push_back({name, 0, Why::NoDate});
                continue;
            }
            if ((filter.from && *date < *filter.from) || (filter.to && *date > *filter.to))
                continue;
        }
        if (openday::openDay(files, card.absolutePath() + u'/', name) != openday::DayResult::Opened) {
            report.skipped.push_back({name, 0, Why::DayFiles});
            continue;
        }
        ++report.days;
        const RecordFile& cardFile = files.at(CardFileNo);
        for (int r = 1; r <= card::MaxRaces; ++r) {
            if (cardFile.eofAt(card::raceBase(r) + 1) || !raceSelectable(files, r))
                break;
            if (const auto why = addRace(report, files, r))
                report.skipped.push_back({name, r, *why});
        }
    }
    files.closeAll();
    return ref;
}

} // namespace ts::backtest
