#pragma once
// The betting market of a data root measured from its filed results: the return of 100 yen to win
// on each popularity rank, of betting every runner and every quinella, the largest payouts, the
// winning margins, the dead heats and the going. It reads the files as the program does, so it
// measures what was written, whatever wrote it.
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace ts::model {

struct Bets {
    int tickets = 0, hits = 0;
    long long stake = 0, payback = 0; // yen
    double rate() const { return stake > 0 ? double(payback) / double(stake) : 0; }
};

// The mean winning time of one kind of race on good going.
struct WinningTime {
    QString label;
    int course, distance;
    bool turf;
    long long tenths = 0;
    int races = 0;
};

struct Market {
    int days = 0, races = 0, flat = 0, flatGood = 0;
    std::array<Bets, 19> byRank{}; // to win on popularity rank 1 to 18
    Bets longShots;                 // ranks 11 and beyond
    Bets favouritePlace, everyWin, everyPlace, everyQuinella;
    long long maxWin = 0, maxPlace = 0, maxQuinella = 0;
    int timed = 0, closeFinishes = 0, wideFinishes = 0; // races with the first two timed; by ≤ 0.2 s, ≥ 1.0 s
    int deadHeatsFirst = 0, deadHeatsSecond = 0;
    std::map<int, int> deadHeatsByYear; // year field of the card → dead heats for first or second
    std::vector<WinningTime> times;
};

// The market of the filed days under `root`; none when it holds no filed day with results.
std::optional<Market> measureMarket(const QString& root);
// The figures as a table, one a line.
QString marketText(const Market& m);

} // namespace ts::model
