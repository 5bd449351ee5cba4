#pragma once
// The user's own marks counted as the backtest counts the program's: over the races the user
// marked, how each own mark and each of the program's marks finished (runners, first, first two,
// first three) and what a win ticket of 100 yen on every ◎ returned, the user's and the program's
// side by side. The backtest hands over the races it counted; this reads their results and the
// prediction from the day's files itself, with files of its own.
#include "analysis/backtest/count.h"
#include "analysis/backtest/report.h"
#include "datastore/own/ownstore.h"
#include "platform/filetable.h"

#include <array>

namespace ts::ownmarks {

struct Counts {
    int races = 0; // races with at least one own mark
    std::array<backtest::MarkCounts, own::MarkCount> own{};               // by own::Mark; None: unmarked runners
    std::array<backtest::MarkCounts, backtest::MarkCount> program{};      // the program's marks of those races
    backtest::TicketCounts ownHonmeiWin, programHonmeiWin;               // 100 yen to win on each ◎
};

class Counter {
public:
    // The store of the data root `rootDir`, read with a connection of the counter's own, so that a
    // run on a thread of its own shares nothing with the windows.
    // `standardTimes`: the standard-time file the backtest's prediction reads (empty: the data
    // root's), so that the program's marks here are the ones it counted.
    explicit Counter(const QString& rootDir, const QString& standardTimes = {}) : m_standardTimes(standardTimes)
    {
        m_store.setRoot(rootDir);
    }
    ~Counter() { m_files.closeAll(); }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    // A race the backtest counted (day: the card file's name). Counted when the user marked one
    // of its runners and its results and prediction can be read.
    void add(const QString& day, int race);
    const Counts& counts() const { return m_counts; }
    // The store's first failure to read the marks (a damaged file among them); the counts are not
    // to be shown then.
    QString error() const { return m_error; }

private:
    bool openDay(const QString& day);

    own::Store m_store;
    QString m_standardTimes;
    FileTable m_files;
    bool m_referenceOpen = false;
    QString m_day;      // the day open in m_files
    bool m_dayOpen = false;
    Counts m_counts;
    QString m_error;
};

// One row per mark, the user's beside the program's of the same rank (☆ has none, × stands by
// Ｘ), then the runners without a mark: runners and the rates of first, first two, first three.
backtest::Table marksTable(const Counts& c);
// The win tickets on the user's ◎ and on the program's: tickets, hits, stake, return.
backtest::Table winTable(const Counts& c);
// "自分の印  12レース".
QString summaryText(const Counts& c);

} // namespace ts::ownmarks
