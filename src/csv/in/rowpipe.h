#pragma once
// The rows of one input read ahead of the import on other threads: one thread splits and checks
// them (the reader decides the encoding from the rows in order), a few others decode and parse
// batches of them into records (and runners as the store writes them), and the caller takes them in
// file order. A row parses by itself, so the records are those parsing it in turn would give;
// merging rows, which needs them in order, stays the caller's.
#include "csv/in/columns.h"
#include "csv/in/csvreader.h"
#include "csv/in/records.h"
#include "csv/in/runstore.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ts::csvin {

struct ParsedLine {
    Problem problem;                            // the file and line; the text set when the row is bad
    std::optional<ParsedRow> row;               // a results, odds or races row that parsed
    RunnerRow stored;                           // its runner as the store writes it
    std::optional<std::vector<PayRecord>> pays; // a payouts row that parsed
};

class RowPipe {
public:
    // `reader` is open and past its header row; the map's constants are appended to every row.
    RowPipe(CsvReader& reader, const Recognised& rec, const QString& shown);
    ~RowPipe();
    RowPipe(const RowPipe&) = delete;
    RowPipe& operator=(const RowPipe&) = delete;

    // The next row in file order, valid until the next call; none at the end or once the reader
    // failed (its error() says).
    ParsedLine* next();
    // How far the reader had read when the row last taken was read.
    qint64 position() const { return m_position; }

private:
    struct Batch {
        std::vector<RawRow> rows;
        std::vector<ParsedLine> lines;
        qint64 position = 0;
        bool parsed = false;
        std::size_t parser = 0; // the thread that parsed it, and frees its records once taken
    };
    void read();
    void parse(std::size_t parser);

    CsvReader& m_reader;
    const Recognised& m_rec;
    const QString m_shown;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Batch>> m_inOrder; // read, parsed or not, oldest first
    std::deque<std::shared_ptr<Batch>> m_toParse;
    // Batches taken, by the parser that frees their records: memory goes back to the thread it
    // came from, where freeing it takes no lock. Their raw rows then go back to the reading thread
    // (m_reusable), which fills them again.
    std::vector<std::vector<std::shared_ptr<Batch>>> m_spent;
    std::vector<std::shared_ptr<Batch>> m_reusable;
    bool m_readAll = false, m_stop = false;
    std::shared_ptr<Batch> m_current;
    std::size_t m_at = 0;
    qint64 m_position = 0;
    std::vector<std::thread> m_threads;
};

} // namespace ts::csvin
