#include "support/backtestdays.h"

namespace ts::fixture {

RaceResult result(const std::vector<int>& places, const std::vector<int>& popularity)
{
    RaceResult r;
    for (std::size_t i = 0; i < places.size(); ++i) {
        ResultLine l;
        l.place = digitsOf(places[i], 2);
        l.popularity = digitsOf(popularity[i], 2);
        r.lines.push_back(l);
    }
    return r;
}

RaceDay dayAt(const char* course, const char* kai, const char* nithi, std::vector<Race> races)
{
    RaceDay d;
    d.course = QString::fromUtf8(course);
    d.kai = QString::fromUtf8(kai);
    d.nithi = QString::fromUtf8(nithi);
    d.races = std::move(races);
    return d;
}

Race rankedField(int n, const char* track, const char* distance, const char* category, const char* classCode)
{
    std::vector<QString> times;
    for (int k = 0; k < n; ++k)
        times.push_back(timeText(930 + 5 * k));
    Race r;
    for (const QString& t : times) {
        Runner runner;
        PastRun run;
        run.time = t;
        runner.runs = {run};
        r.runners.push_back(runner);
    }
    r.track = QString::fromUtf8(track);
    r.distance = QString::fromUtf8(distance);
    r.category = QString::fromUtf8(category);
    r.classCode = QString::fromUtf8(classCode);
    return r;
}

RaceResult resultOf(int n, int winner, int favourite, long long winPay, const char* going, const char* month)
{
    std::vector<int> places(static_cast<std::size_t>(n)), popularity(static_cast<std::size_t>(n));
    int next = 2, rank = 2;
    for (int k = 1; k <= n; ++k) {
        places[std::size_t(k - 1)] = k == winner ? 1 : next++;
        popularity[std::size_t(k - 1)] = k == favourite ? 1 : rank++;
    }
    RaceResult r = result(places, popularity);
    const int second = winner == 1 ? 2 : 1;
    r.win = {winner, 0, winPay};
    r.quinella = {std::min(winner, second), std::max(winner, second), 600};
    r.going = QString::fromUtf8(going);
    r.month = QString::fromUtf8(month);
    r.day = QStringLiteral("05");
    return r;
}

} // namespace ts::fixture
