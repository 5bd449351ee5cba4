#include "csv/in/rowpipe.h"

#include <QThread>

#include <algorithm>

namespace ts::csvin {

namespace {

constexpr std::size_t BatchRows = 512;
// Batches read and not yet taken, enough to keep the parsers busy while memory stays a few MB.
constexpr std::size_t InFlight = 32;

bool isPayouts(FileKind k) { return k == FileKind::PayoutsWide || k == FileKind::PayoutsLong; }

} // namespace

RowPipe::RowPipe(CsvReader& reader, const Recognised& rec, const QString& shown)
    : m_reader(reader), m_rec(rec), m_shown(shown)
{
    const std::size_t parsers = std::size_t(std::clamp(QThread::idealThreadCount() - 3, 1, 6));
    m_spent.resize(parsers);
    m_threads.emplace_back([this] { read(); });
    for (std::size_t k = 0; k < parsers; ++k)
        m_threads.emplace_back([this, k] { parse(k); });
}

RowPipe::~RowPipe()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void RowPipe::read()
{
    for (bool more = true; more;) {
        std::shared_ptr<Batch> batch;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_reusable.empty()) {
                batch = std::move(m_reusable.back());
                m_reusable.pop_back();
            }
        }
        if (!batch)
            batch = std::make_shared<Batch>();
        batch->parsed = false;
        batch->rows.resize(BatchRows);
        std::size_t n = 0;
        while (n < BatchRows && (more = m_reader.nextRaw(&batch->rows[n])))
            ++n;
        batch->rows.resize(n);
        batch->position = m_reader.position();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || m_inOrder.size() < InFlight; });
        if (m_stop)
            return;
        if (n > 0) {
            m_inOrder.push_back(batch);
            m_toParse.push_back(std::move(batch));
        }
        if (!more)
            m_readAll = true;
        lock.unlock();
        m_changed.notify_all();
    }
}

void RowPipe::parse(std::size_t parser)
{
    for (;;) {
        std::shared_ptr<Batch> batch;
        std::vector<std::shared_ptr<Batch>> spent;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !m_toParse.empty() || m_readAll || !m_spent[parser].empty(); });
            spent.swap(m_spent[parser]);
            if (m_stop || (m_toParse.empty() && m_readAll))
                return;
            if (!m_toParse.empty()) {
                batch = std::move(m_toParse.front());
                m_toParse.pop_front();
            }
        }
        if (!spent.empty()) {
            for (const auto& b : spent)
                b->lines.clear();
            const std::lock_guard lock(m_mutex);
            m_reusable.insert(m_reusable.end(), spent.begin(), spent.end());
            spent.clear();
        }
        if (!batch)
            continue;
        batch->parser = parser;
        batch->lines.resize(batch->rows.size());
        Row row;
        for (std::size_t i = 0; i < batch->rows.size(); ++i) {
            batch->rows[i].decode(&row);
            row.cells += m_rec.constants;
            ParsedLine& line = batch->lines[i];
            line.problem = {m_shown, row.line, 0, {}};
            if (isPayouts(m_rec.kind))
                line.pays = parsePayoutsRow(m_rec, row.cells, &line.problem);
            else if ((line.row = parseResultsRow(m_rec.results, row.cells, &line.problem)) && !line.row->race.foreign
                     && m_rec.results[Col::Number] >= 0)
                line.stored = RunnerRow(line.row->runner);
        }
        {
            const std::lock_guard lock(m_mutex);
            batch->parsed = true;
        }
        m_changed.notify_all();
    }
}

ParsedLine* RowPipe::next()
{
    if (!m_current || m_at == m_current->lines.size()) {
        std::unique_lock lock(m_mutex);
        if (m_current) {
            m_inOrder.pop_front();
            m_spent[m_current->parser].push_back(std::move(m_current));
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return (!m_inOrder.empty() && m_inOrder.front()->parsed) || (m_inOrder.empty() && m_readAll); });
        if (m_inOrder.empty())
            return nullptr;
        m_current = m_inOrder.front();
        m_at = 0;
        m_position = m_current->position;
    }
    return &m_current->lines[m_at++];
}

} // namespace ts::csvin
