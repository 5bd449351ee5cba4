#include "analysis/standardtimes.h"

#include "analysis/backtest/days.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/results.h"
#include "datastore/standardtime.h"
#include "platform/datatree.h"
#include "platform/newfile.h"
#include "platform/recordfile.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace ts::standardtimes {

namespace {

constexpr int TableSize = 10 * standard::RowSize;
constexpr int Distances[] = {1000, 1200, 1400, 1500, 1600, 1700, 1800, 2000, 2100,
                             2200, 2300, 2400, 2500, 2600, 2800, 3000, 3200, 3600};

// The winner's time of `race` in hundredths: the first line placed 1 whose time holds digits.
std::optional<int> winningTime(const RecordFile& res, int race, int runners)
{
    for (int n = 1; n <= runners; ++n) {
        const results::ResultLine l = results::readLine(res, race, n);
        if (l.place.value != 1)
            continue;
        if (!l.timeMin.value || !l.timeSec.value || !l.timeTenth.value)
            return std::nullopt;
        const int t = *l.timeMin.value * 6000 + *l.timeSec.value * 100 + *l.timeTenth.value * 10;
        return t > 0 ? std::optional<int>(t) : std::nullopt;
    }
    return std::nullopt;
}

// Half to even, as every rounding of the program.
int median(std::vector<int>& v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    if (n % 2 == 1)
        return v[n / 2];
    return int(std::nearbyint((double(v[n / 2 - 1]) + double(v[n / 2])) / 2.0));
}

} // namespace

Derivation derive(const QByteArray& current, const Period& period, int minRaces)
{
    Derivation out;
    out.table = current.left(TableSize);
    if (out.table.size() < TableSize)
        out.table.append(QByteArray(TableSize - out.table.size(), '0'));

    std::map<std::pair<int, int>, std::vector<int>> times; // (course, cell): winning times
    for (const backtest::DayRef& day : backtest::daysToCount({})) {
        if ((period.from || period.to) && (day.date == 0 || (period.from && day.date < *period.from) || (period.to && day.date > *period.to)))
            continue;
        RecordFile cardFile, res;
        if (!res.open(root::seiseki() + openday::resultsFileName(day.name)) || !cardFile.open(day.path))
            continue;
        ++out.days;
        for (int r = 1; r <= card::MaxRaces && results::hasRace(&res, r); ++r) {
            if (cardFile.size() < card::raceBase(r) + card::RecordSize - 2)
                break;
            const card::RaceHeader h = card::readHeader(cardFile, r);
            const auto course = parseNumber(h.course.toLatin1());
            const auto distance = parseNumber(h.distance.toLatin1());
            const Surface surface = surfaceOf(h.track);
            if (!course || !distance || h.classCode != QLatin1String(ClassCode) || surface == Surface::Other)
                continue;
            if (res.text(results::Going, results::raceBase(r)) != u"1")
                continue;
            const auto pos = standard::position(*course, surface, *distance);
            const auto time = winningTime(res, r, h.runners);
            if (!pos || !time)
                continue;
            times[{*course, *standard::cellFor(surface, *distance)}].push_back(*time);
            ++out.races;
        }
    }

    for (int course = 1; course <= 10; ++course) {
        for (Surface surface : {Surface::Dirt, Surface::Turf}) {
            for (int distance : Distances) {
                const auto cell = standard::cellFor(surface, distance);
                if (!cell)
                    continue;
                Cell c{course, surface, distance, *cell, std::nullopt, std::nullopt, 0, false};
                const qsizetype at = qsizetype(*standard::position(course, surface, distance)) - 1;
                c.current = parseNumber(QByteArrayView(out.table).sliced(at, standard::CellSize));
                auto found = times.find({course, *cell});
                if (found != times.end()) {
                    c.races = int(found->second.size());
                    c.derived = median(found->second);
                }
                c.replaced = c.derived && c.races >= minRaces && *c.derived <= 99999;
                if (c.replaced)
                    out.table.replace(at, standard::CellSize, QByteArray::number(*c.derived).rightJustified(standard::CellSize, '0'));
                out.cells.push_back(c);
            }
        }
    }
    return out;
}

QString timeText(std::optional<int> hundredths)
{
    if (!hundredths)
        return u"-"_s;
    const int t = *hundredths;
    return u"%1:%2.%3"_s.arg(t / 6000).arg(t % 6000 / 100, 2, 10, QChar(u'0')).arg(t % 100, 2, 10, QChar(u'0'));
}

QString differenceText(const Cell& c)
{
    if (!c.current || !c.derived)
        return u"-"_s;
    const int d = *c.derived - *c.current;
    return (d > 0 ? u"+"_s : d < 0 ? u"-"_s : QString()) + QString::number(std::abs(d) / 100.0, 'f', 2);
}

QString surfaceText(Surface s) { return s == Surface::Turf ? u"芝"_s : u"ダート"_s; }

QString replaceTable(const QByteArray& table, QString* keptAs)
{
    const QString path = root::dir() + QString::fromUtf8(StandardTimeName);
    fs::removeTemporaries(path); // of a write that was killed
    QByteArray previous;
    QString error;
    if (fs::exists(path)) {
        if (!fs::readFile(path, 1 << 20, &previous, &error))
            return u"%1 を読めません (%2)"_s.arg(path, error);
        // Two writes within a second get a counter: "基準Ｔ.20270103-081500-2.yes".
        const QString stamp = root::dir() + u"基準Ｔ."_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
        fs::Move kept{fs::MoveResult::TargetExists, {}};
        QString keptPath;
        for (int n = 1; kept.result == fs::MoveResult::TargetExists; ++n) {
            keptPath = stamp + (n > 1 ? u'-' + QString::number(n) : QString()) + u".yes"_s;
            kept = fs::createNew(keptPath, previous);
        }
        if (kept.result == fs::MoveResult::Failed)
            return u"%1 を書き込めません (%2)。基準Ｔﾌｧｲﾙは元のままです"_s.arg(keptPath, kept.error);
        if (keptAs)
            *keptAs = keptPath;
    }
    // Written beside the file and renamed over it: a failure leaves the previous table in place.
    if (!fs::writeAtomically(path, table, &error))
        return keptAs && !keptAs->isEmpty() ? u"%1 を書き込めません (%2)。元のﾌｧｲﾙは %3 にもあります"_s.arg(path, error, *keptAs)
                                            : u"%1 を書き込めません (%2)"_s.arg(path, error);
    return {};
}

} // namespace ts::standardtimes
