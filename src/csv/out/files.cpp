#include "csv/out/export.h"

#include "csv/out/cells.h"
#include "platform/csvwriter.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace ts::csv {

using namespace out;

const QStringList& resultColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (const char* h : ResultHeaders)
            c << u8(h);
        return c;
    }();
    return columns;
}

const QStringList& payoutColumns()
{
    static const QStringList columns{u"レースID"_s, u"券種"_s, u"組番"_s, u"払戻金"_s};
    return columns;
}

const QStringList& wideOddsColumns()
{
    static const QStringList columns = [] {
        QStringList c{u"レースID"_s};
        for (const WidePool& p : WidePools)
            for (int k = 1; k <= p.slots; ++k) {
                const QString prefix = u8(p.name) + QString::number(k) + u'_';
                if (p.pair)
                    c << prefix + u"組合せ1" << prefix + u"組合せ2";
                else
                    c << prefix + u"馬番";
                c << prefix + u"オッズ";
            }
        return c;
    }();
    return columns;
}

QStringList wideOddsRow(const QString& raceId, const std::vector<Paid>& paid)
{
    QStringList row{raceId};
    for (const WidePool& p : WidePools) {
        int used = 0;
        for (const Paid& x : paid) {
            if (x.pool != u8(p.name) || used == p.slots)
                continue;
            ++used;
            if (p.pair)
                row << x.numbers.section(u'-', 0, 0) << x.numbers.section(u'-', 1, 1);
            else
                row << x.numbers;
            row << QString::number(x.yen);
        }
        for (; used < p.slots; ++used)
            for (int k = 0; k < (p.pair ? 3 : 2); ++k)
                row << QString();
    }
    return row;
}

namespace {
class FileSink : public ExportSink {
public:
    FileSink(const QString& results, const QString& payouts, Form form, Style style)
        : m_results(results, style), m_payouts(payouts, style), m_form(form)
    {
    }
    QString open()
    {
        for (Writer* w : {&m_results, &m_payouts})
            if (!w->open())
                return u"書き込めません: cannot write "_s + w->path() + u": " + w->error();
        m_results.row(resultColumns());
        m_payouts.row(m_form == Form::Export ? payoutColumns() : wideOddsColumns());
        return {};
    }
    void resultRow(const QStringList& cells) override { m_results.row(cells); }
    void racePayouts(const QString& raceId, const std::vector<Paid>& paid) override
    {
        if (m_form == Form::Dataset) {
            if (!paid.empty())
                m_payouts.row(wideOddsRow(raceId, paid));
            return;
        }
        for (const Paid& p : paid)
            m_payouts.row({raceId, p.pool, p.numbers, QString::number(p.yen)});
    }
    QString commit()
    {
        for (Writer* w : {&m_payouts, &m_results})
            if (!w->commit())
                return u"書き込めません: cannot write "_s + w->path() + u": " + w->error();
        return {};
    }

private:
    Writer m_results, m_payouts;
    Form m_form;
};
} // namespace

QString writeExport(const QString& dir, const Period& period, Form form, ExportSummary* summary, Style style)
{
    QString error;
    if (!fs::createFolder(QDir(dir).absolutePath() + u'/', &error))
        return u"出力先を作れません: cannot make "_s + dir + u": " + error;
    const QDir out(dir);
    const bool dataset = form == Form::Dataset;
    FileSink sink(out.filePath(dataset ? u"race_result.csv"_s : u"results.csv"_s),
                  out.filePath(dataset ? u"odds.csv"_s : u"payouts.csv"_s), form, style);
    if (QString e = sink.open(); !e.isEmpty())
        return e;
    if (QString e = exportTree(period, sink, summary); !e.isEmpty())
        return e; // the writers are dropped uncommitted: the earlier files stay
    return sink.commit();
}

} // namespace ts::csv
