// The runner board's reading of a race day: input = race card | horse file | results file |
// standard-time file | jockey file | trainer file, filed as one day of a scratch data root (an
// empty results part: a day without results). The day is opened as the selection window opens it
// and every race 1 to 12 (and the numbers either side) loaded as the board and the command-line
// tool load it: heading, runners, jockey and trainer names, the prediction, the tickets and the
// payouts; the result must keep the rules the views rely on. The backtest then counts the day.
#include "dataroot.h"
#include "fuzzsupport.h"

#include "analysis/backtest.h"
#include "analysis/raceview.h"
#include "analysis/tickets.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/settingsfile.h"

#include <set>

using namespace ts;

namespace {

struct Files {
    QString meeting, card, horse, results, standard, jockeys, trainers;
};

const Files& files()
{
    static const Files f = [] {
        TS_FUZZ_CHECK(fuzz::setDataRoot(fuzz::scratch() + u"root/"));
        const QString meeting = root::meeting(QString::fromUtf8("東京"), QStringLiteral("3"));
        const QString day = QString::fromUtf8("96東京31");
        TS_FUZZ_CHECK(QDir().mkpath(meeting) && QDir().mkpath(root::seiseki()) && QDir().mkpath(root::lzh()));
        TS_FUZZ_CHECK(settings::write(root::dir() + QString::fromUtf8(KishuIniName), QStringLiteral("kishu.dat"),
                                      settings::KishuPadding)
                      && settings::write(root::dir() + QString::fromUtf8(ChouIniName), QStringLiteral("chou.dat"),
                                         settings::ChouPadding));
        return Files{meeting, meeting + day + u".dat", meeting + day + u".ddt", root::seiseki() + day + u".sei",
                     root::dir() + QString::fromUtf8(StandardTimeName), root::dir() + u"kishu.dat",
                     root::dir() + u"chou.dat"};
    }();
    return f;
}

template <std::size_t Size>
void checkPlaces(const std::array<int, Size>& places, int runners)
{
    std::set<int> seen;
    bool empty = false;
    for (std::size_t p = 1; p < Size; ++p) {
        const int n = places[p];
        if (n == prediction::NoRunner) {
            empty = true;
            continue;
        }
        TS_FUZZ_CHECK(!empty); // an empty place is followed by empty places only
        TS_FUZZ_CHECK(n >= 1 && n <= runners);
        TS_FUZZ_CHECK(seen.insert(n).second);
    }
}

void checkRace(const RaceView& v, int race)
{
    TS_FUZZ_CHECK(v.race == race);
    TS_FUZZ_CHECK(v.runners >= 0 && v.runners <= card::MaxRunners);
    TS_FUZZ_CHECK(v.runner.size() == std::size_t(v.runners));
    const prediction::Result& p = v.prediction;
    if (race < 1 || race > card::MaxRaces) {
        TS_FUZZ_CHECK(v.runners == 0 && p.runners == 0 && !v.payouts);
        return;
    }
    TS_FUZZ_CHECK(p.runners == v.runners);
    int lastFrame = 1;
    for (const RunnerView& r : v.runner) {
        TS_FUZZ_CHECK(r.waku >= lastFrame && r.waku <= 8);
        lastFrame = r.waku;
        TS_FUZZ_CHECK(r.nenrei >= 0 && r.nenrei <= 100);
    }
    checkPlaces(p.av1, v.runners);
    checkPlaces(p.av2, v.runners);
    checkPlaces(p.av3, v.runners);
    checkPlaces(p.av4, v.runners);
    checkPlaces(p.recommended, v.runners);
    for (int place = 1; place <= 6; ++place)
        TS_FUZZ_CHECK(p.av2[std::size_t(place)] == p.recommended[std::size_t(place)]);
    for (int n = 0; n < 19; ++n) {
        const bool recommended = n >= 1
            && std::find(p.recommended.begin() + 1, p.recommended.end(), n) != p.recommended.end();
        TS_FUZZ_CHECK(p.mark[std::size_t(n)].isEmpty() != recommended);
        const prediction::RunnerScores& s = p.runner[std::size_t(n)];
        for (int k = 1; k <= 5; ++k) {
            const prediction::RunCell& c = s.run[std::size_t(k)];
            if (n == 0 || n > v.runners)
                TS_FUZZ_CHECK(c.score == 0 && c.text.isEmpty());
            if (!c.usable())
                TS_FUZZ_CHECK(c.score == 0);
        }
    }
    const std::vector<int> win = tickets::win(p.recommended);
    TS_FUZZ_CHECK(win.size() <= 2);
    for (const tickets::Pair& pair : tickets::quinella(p.recommended, v.runners)) {
        TS_FUZZ_CHECK(pair.k >= 1 && pair.k <= tickets::QuinellaPairs);
        TS_FUZZ_CHECK(pair.first >= 1 && pair.first < pair.second && pair.second <= v.runners);
    }
    if (v.payouts) {
        TS_FUZZ_CHECK(!v.payouts->tan.empty() && v.payouts->tan.size() <= 2);
        TS_FUZZ_CHECK(v.payouts->fuku.size() == 3);
        TS_FUZZ_CHECK(!v.payouts->waku.empty() && v.payouts->waku.size() <= 2);
        TS_FUZZ_CHECK(!v.payouts->uma.empty() && v.payouts->uma.size() <= 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Files& f = files();
    const auto part = fuzz::split(data, size, 6);
    fuzz::write(f.card, part[0]);
    fuzz::write(f.horse, part[1]);
    fuzz::write(f.standard, part[3]);
    fuzz::write(f.jockeys, part[4]);
    fuzz::write(f.trainers, part[5]);

    if (part[2].isEmpty())
        QFile::remove(f.results);
    else
        fuzz::write(f.results, part[2]);

    FileTable table;
    TS_FUZZ_CHECK(openday::openReferenceFiles(table) == openday::ReferenceResult::Opened);
    TS_FUZZ_CHECK(openday::openDay(table, f.meeting, QFileInfo(f.card).fileName()) == openday::DayResult::Opened);
    TS_FUZZ_CHECK(table.isOpen(ResultsFileNo) == !part[2].isEmpty());
    for (int race = 0; race <= card::MaxRaces + 1; ++race) {
        const bool selectable = raceSelectable(table, race);
        TS_FUZZ_CHECK(!selectable || (race >= 1 && race <= card::MaxRaces));
        checkRace(loadRace(table, race), race);
    }

    backtest::Report report;
    TS_FUZZ_CHECK(backtest::run(table, {}, report) == openday::ReferenceResult::Opened);
    // A day counts when one of its races does; without results none can.
    const backtest::Figures& total = report.total;
    TS_FUZZ_CHECK(total.days == (total.races > 0 ? 1 : 0) && (!part[2].isEmpty() || total.days == 0)
                  && total.races <= card::MaxRaces);
    int counted = 0;
    for (const backtest::MarkCounts& m : total.marks) {
        TS_FUZZ_CHECK(m.wins <= m.top2 && m.top2 <= m.top3 && m.top3 <= m.runners);
        counted += m.runners;
    }
    TS_FUZZ_CHECK(counted <= total.races * card::MaxRunners);
    for (const backtest::TicketCounts* t : {&total.win, &total.quinella, &total.favouriteWin, &total.favouriteQuinella})
        TS_FUZZ_CHECK(t->hits <= t->tickets && t->stake == t->tickets * backtest::Stake && t->payback >= 0);
    return 0;
}
