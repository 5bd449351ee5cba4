#include "analysis/ui/backtestcharts.h"

#include "platform/ui/fonts.h"

#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <span>

namespace ts::backtest {

QFont textFont() { return ui::font(ui::Gothic, 10.5); }
QFont smallFont() { return ui::font(ui::Gothic, 9); }

double tickStep(double range)
{
    const double rough = std::max(1.0, range / 5);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    return 10 * power;
}

QValueAxis* valueAxis(const QString& title)
{
    auto* a = new QValueAxis;
    a->setTitleText(title);
    return a;
}

QChartView* newChart(const QString& name, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(textFont());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(smallFont());
    auto* view = new QChartView(chart);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 300);
    return view;
}

void setAxisFonts(QChart* chart)
{
    for (QAbstractAxis* a : chart->axes()) {
        a->setLabelsFont(smallFont());
        a->setTitleFont(smallFont());
    }
}

namespace {
// Races in the band's steps: the return so far is resampled at about this many points of the run.
constexpr int BandPoints = 40;
} // namespace

std::array<QList<QPointF>, 2> bandOf(const std::vector<RaceMoney>& races)
{
    std::array<QList<QPointF>, 2> band;
    const std::size_t n = races.size(), steps = std::min<std::size_t>(n, BandPoints);
    for (std::size_t k = 1; k <= steps; ++k) {
        const std::size_t count = (n * k + steps - 1) / steps;
        const auto interval = bootstrap(std::span(races).first(count), Resamples / 10).rate[RecommendedWin];
        if (!interval)
            continue;
        band[0].append(QPointF(double(count), 100 * interval->low));
        band[1].append(QPointF(double(count), 100 * interval->high));
    }
    return band;
}

Whiskers::Whiskers(QChart* chart, QBarSeries* bars) : QGraphicsItem(chart), m_chart(chart), m_bars(bars)
{
    setZValue(10);
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] {
        prepareGeometryChange();
        update();
    });
}

void Whiskers::setIntervals(std::vector<RateIntervals> intervals)
{
    m_intervals = std::move(intervals);
    prepareGeometryChange();
    update();
}

QRectF Whiskers::boundingRect() const { return m_chart->plotArea(); }

void Whiskers::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int sets = int(m_bars->count());
    if (sets == 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1.2));
    painter->setClipRect(m_chart->plotArea());
    // A bar series shares each category's width among its sets, centred on the category.
    const double setWidth = m_bars->barWidth() / sets;
    for (std::size_t g = 0; g < m_intervals.size(); ++g)
        for (int s = 0; s < std::min(sets, 2); ++s) {
            const std::optional<Interval>& i = m_intervals[g][std::size_t(s)];
            if (!i)
                continue;
            const double x = double(g) + (s - (sets - 1) / 2.0) * setWidth;
            const QPointF low = m_chart->mapToPosition(QPointF(x, 100 * i->low), m_bars);
            const QPointF high = m_chart->mapToPosition(QPointF(x, 100 * i->high), m_bars);
            const double cap = std::max(2.0, 0.25 * (m_chart->mapToPosition(QPointF(x + setWidth, 0), m_bars).x() - low.x()));
            painter->drawLine(low, high);
            painter->drawLine(QPointF(low.x() - cap, low.y()), QPointF(low.x() + cap, low.y()));
            painter->drawLine(QPointF(high.x() - cap, high.y()), QPointF(high.x() + cap, high.y()));
        }
}

} // namespace ts::backtest
