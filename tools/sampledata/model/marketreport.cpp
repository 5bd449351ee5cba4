#include "model/marketreport.h"

#include "datastore/codetables.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/recordfile.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace ts::model {

namespace {

void add(Bets& b, int count, long long yen, bool hit)
{
    b.tickets += count;
    b.stake += 100LL * count;
    b.payback += yen;
    b.hits += hit ? 1 : 0;
}

std::optional<int> num(const QString& digits) { return parseNumber(digits.toLatin1()); }

void countRace(const RecordFile& cardFile, const RecordFile& res, int race, Market& t)
{
    const card::RaceHeader h = card::readHeader(cardFile, race);
    const auto paid = results::readPayouts(&res, race);
    const int n = h.runners;
    if (!paid || n < 2)
        return;
    ++t.races;
    const Surface surface = surfaceOf(h.track);
    const bool turf = surface == Surface::Turf;
    const bool flat = surface != Surface::Other;
    const auto going = res.number(results::Going, results::raceBase(race));
    if (flat) {
        ++t.flat;
        t.flatGood += going == 1 ? 1 : 0;
    }

    std::vector<int> rank(size_t(n) + 1, 0), place(size_t(n) + 1, 99), time(size_t(n) + 1, 0);
    for (int k = 1; k <= n; ++k) {
        const results::ResultLine line = results::readLine(res, race, k);
        rank[size_t(k)] = line.popularity.value.value_or(0);
        place[size_t(k)] = line.place.value.value_or(99);
        if (line.timeMin.value && line.timeSec.value && line.timeTenth.value)
            time[size_t(k)] = *line.timeMin.value * 600 + *line.timeSec.value * 10 + *line.timeTenth.value;
    }
    std::vector<long long> winPay(size_t(n) + 1, 0), placePay(size_t(n) + 1, 0);
    long long winTotal = 0, placeTotal = 0, quinellaTotal = 0;
    for (const results::Paid& p : paid->win)
        if (const auto horse = num(p.first); horse && *horse >= 1 && *horse <= n) {
            const long long yen = num(p.pay).value_or(0);
            winPay[size_t(*horse)] += yen;
            winTotal += yen;
            t.maxWin = std::max(t.maxWin, yen);
        }
    for (const results::Paid& p : paid->place)
        if (const auto horse = num(p.first); horse && *horse >= 1 && *horse <= n) {
            const long long yen = num(p.pay).value_or(0);
            placePay[size_t(*horse)] += yen;
            placeTotal += yen;
            t.maxPlace = std::max(t.maxPlace, yen);
        }
    for (const results::Paid& p : paid->quinella)
        if (const auto a = num(p.first); a && *a != 0) {
            const long long yen = num(p.pay).value_or(0);
            quinellaTotal += yen;
            t.maxQuinella = std::max(t.maxQuinella, yen);
        }
    t.deadHeatsFirst += paid->win.size() > 1 ? 1 : 0;
    t.deadHeatsSecond += paid->quinella.size() > 1 ? 1 : 0;
    if (paid->win.size() > 1 || paid->quinella.size() > 1)
        ++t.deadHeatsByYear[h.year.toInt()];

    for (int k = 1; k <= n; ++k) {
        if (rank[size_t(k)] >= 1 && rank[size_t(k)] <= 18)
            add(t.byRank[size_t(rank[size_t(k)])], 1, winPay[size_t(k)], winPay[size_t(k)] > 0);
        if (rank[size_t(k)] >= 11)
            add(t.longShots, 1, winPay[size_t(k)], winPay[size_t(k)] > 0);
        if (rank[size_t(k)] == 1)
            add(t.favouritePlace, 1, placePay[size_t(k)], placePay[size_t(k)] > 0);
    }
    add(t.everyWin, n, winTotal, winTotal > 0);
    add(t.everyPlace, n, placeTotal, placeTotal > 0);
    add(t.everyQuinella, n * (n - 1) / 2, quinellaTotal, quinellaTotal > 0);

    // The margin: the time of the runner-up (a second winner's, in a dead heat) less the winner's.
    std::vector<int> order;
    for (int k = 1; k <= n; ++k)
        if (time[size_t(k)] > 0)
            order.push_back(k);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return place[size_t(a)] < place[size_t(b)]; });
    if (order.size() >= 2 && place[size_t(order[0])] == 1) {
        const int margin = time[size_t(order[1])] - time[size_t(order[0])];
        ++t.timed;
        t.closeFinishes += margin <= 2 ? 1 : 0;
        t.wideFinishes += margin >= 10 ? 1 : 0;
        const auto distance = num(h.distance);
        for (WinningTime& c : t.times)
            if (h.course.toInt() == c.course && distance == c.distance && turf == c.turf && flat
                && h.classCode == u"005" && going == 1) {
                c.tenths += time[size_t(order[0])];
                ++c.races;
            }
    }
}

QString rate(long long part, long long whole)
{
    return whole > 0 ? QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%' : QStringLiteral("-");
}

QString timeOf(double tenths)
{
    const int t = int(tenths + 0.5);
    return QStringLiteral("%1:%2.%3").arg(t / 600).arg(t / 10 % 60, 2, 10, QLatin1Char('0')).arg(t % 10);
}

} // namespace

std::optional<Market> measureMarket(const QString& rootDir)
{
    if (!QFileInfo(rootDir).isDir() || !root::set(rootDir))
        return std::nullopt;
    Market t;
    t.times = {{u"中山 ダ1800 500万 良"_s, 6, 1800, false}, {u"東京 芝1600 500万 良"_s, 5, 1600, true},
               {u"京都 芝1200 500万 良"_s, 8, 1200, true}, {u"阪神 ダ1400 500万 良"_s, 9, 1400, false}};
    for (const QString& cardPath : openday::filedCardFiles()) {
        RecordFile cardFile, res;
        if (!cardFile.open(cardPath) || !res.open(root::seiseki() + openday::resultsFileName(QFileInfo(cardPath).fileName())))
            continue;
        ++t.days;
        for (int race = 1; race <= card::MaxRaces && results::hasRace(&res, race); ++race)
            countRace(cardFile, res, race, t);
    }
    if (t.races == 0)
        return std::nullopt;
    return t;
}

QString marketText(const Market& t)
{
    QString text;
    QTextStream out(&text);
    out << "market of " << t.days << " race days, " << t.races << " races\n\n"
        << "popularity  runners  wins  win rate  win return\n";
    for (int r = 1; r <= 18; ++r) {
        const Bets& b = t.byRank[size_t(r)];
        if (b.tickets == 0)
            continue;
        out << qSetFieldWidth(10) << Qt::right << r << qSetFieldWidth(9) << b.tickets << qSetFieldWidth(6) << b.hits
            << qSetFieldWidth(10) << rate(b.hits, b.tickets) << qSetFieldWidth(12) << rate(b.payback, b.stake)
            << qSetFieldWidth(0) << "\n";
    }
    out << "       11-" << qSetFieldWidth(9) << t.longShots.tickets << qSetFieldWidth(6) << t.longShots.hits
        << qSetFieldWidth(10) << rate(t.longShots.hits, t.longShots.tickets) << qSetFieldWidth(12)
        << rate(t.longShots.payback, t.longShots.stake) << qSetFieldWidth(0) << "\n\n";
    out << "every runner to win         " << rate(t.everyWin.payback, t.everyWin.stake) << "\n"
        << "every runner to place       " << rate(t.everyPlace.payback, t.everyPlace.stake) << "\n"
        << "every quinella              " << rate(t.everyQuinella.payback, t.everyQuinella.stake) << "\n"
        << "favourite to place          " << rate(t.favouritePlace.payback, t.favouritePlace.stake) << "\n"
        << "largest win / place / quinella payout  ¥" << t.maxWin << " / ¥" << t.maxPlace << " / ¥"
        << t.maxQuinella << "\n"
        << "won by 0.2 s or less        " << rate(t.closeFinishes, t.timed) << "\n"
        << "won by 1.0 s or more        " << rate(t.wideFinishes, t.timed) << "\n"
        << "dead heats for first / second  " << t.deadHeatsFirst << " / " << t.deadHeatsSecond << " (by year:";
    for (auto it = t.deadHeatsByYear.begin(); it != t.deadHeatsByYear.end(); ++it)
        out << (it == t.deadHeatsByYear.begin() ? " " : ", ") << QStringLiteral("%1").arg(it->first, 2, 10, QLatin1Char('0'))
            << ": " << it->second;
    out << ")\n"
        << "good going (flat races)     " << rate(t.flatGood, t.flat) << "\n";
    for (const WinningTime& c : t.times)
        if (c.races > 0)
            out << "winning time " << c.label << "  " << timeOf(double(c.tenths) / c.races) << " (" << c.races
                << " races)\n";
    return text;
}

} // namespace ts::model
