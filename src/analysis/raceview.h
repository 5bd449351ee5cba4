#pragma once
// Everything the runner board shows for one race, read from the open data set: the heading, one
// row of texts per runner, the prediction and the payouts. The board renders it; the detail windows,
// the printout and the command-line tool read it.
#include "analysis/prediction/prediction.h"
#include "datastore/results.h"
#include "platform/filetable.h"

#include <QString>

#include <optional>
#include <vector>

namespace ts {

struct RunnerView {
    int uma = 0;  // horse number
    int waku = 0; // frame number
    QString bamei, fuba, banusi;     // horse name, sire, owner (nine characters each)
    QString sei, shozoku;            // sex text; trainer affiliation ("東" "西" "招" "－")
    int nenrei = 0;                  // age at the race as its era counts it (era::age)
    int bornYear = 0;                // year of birth by the century rule; 0 when unreadable
    QString born;                    // "1988-04-02", or the year alone when the date is unreadable
    QString seki, keiro;             // carried weight "55.5"; short coat text
    QString kishu, choukyoushi;      // jockey and trainer names as the board shows them
    QByteArray jockeyCode, trainerCode;
};

struct PayoutLine {
    QString numbers; // without leading zeros, as the command-line tool reports them: "7", "3-5"
    QString shown;   // as stored, as the board shows them: "07", "03-05"
    QString pay;     // the payout digits as stored
    long long yen = 0;
};

struct BoardPayouts {
    std::vector<PayoutLine> tan, fuku, waku, uma;
};

struct RaceView {
    QString day; // the card file's name, "96東京41.dat"
    int race = 0;
    int runners = 0;
    QString basho;      // racecourse name of the day
    QString kai, nithi, year;
    QString kaiNithi;   // meeting & "回" & day & "日" & R & "R"
    QString hondai;     // the 12 characters of the race name
    QString caption;    // the board's window caption
    QString trackKyori, jouken, shubethu, juu, tousuu;
    QString trackText, distance; // parts of trackKyori, for the printout
    QString notice;     // for the board's status line: why the race has no run scores; else empty
    std::vector<RunnerView> runner; // runner n at [n - 1]
    prediction::Result prediction;
    std::optional<BoardPayouts> payouts; // none without results for the race

    const RunnerView& at(int n) const { return runner.at(std::size_t(n - 1)); }
};

// Frame number of runner n (1-based) in a field of N, as the board numbers them.
int frameOf(int runners, int n);

// Whether the board can select race r of the open card file.
bool raceSelectable(const FileTable& files, int race);
// Reads race r from files 1, 2, 3, 5, 6 and 11 of `files`.
RaceView loadRace(const FileTable& files, int race);

} // namespace ts
