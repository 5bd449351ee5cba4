#pragma once
// The backtest window's charts: axes and fonts as the window shows them, the 95 % band of the return
// so far, and the whiskers of the intervals over a bar chart's bars.
#include "analysis/backtest/backtest.h"

#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>

#include <array>
#include <optional>
#include <vector>

class QBarSeries;
class QChart;
class QChartView;
class QValueAxis;

namespace ts::backtest {

// The window's text and the smaller text of tables' notes, charts' legends and axes.
QFont textFont();
QFont smallFont();

// A step of 1, 2 or 5 times a power of ten that cuts 0 to `range` in about five.
double tickStep(double range);
QValueAxis* valueAxis(const QString& title);
QChartView* newChart(const QString& name, const QString& title);
// The program's fonts on the chart's axes, which the chart theme would otherwise set.
void setAxisFonts(QChart* chart);

// The 95 % band of the recommended win tickets' return so far, low and high ends in percent: a
// bootstrap of the races up to each point, with a tenth of the resamples of the table's figures.
std::array<QList<QPointF>, 2> bandOf(const std::vector<RaceMoney>& races);

// The low and high ends of the first two sets' intervals of one bar group.
using RateIntervals = std::array<std::optional<Interval>, 2>;

// The whiskers of the 95 % intervals over the bars of a bar series, one per bar, laid out again
// whenever the plot area changes. Qt Charts has no error bars of its own.
class Whiskers : public QGraphicsItem {
public:
    Whiskers(QChart* chart, QBarSeries* bars);
    void setIntervals(std::vector<RateIntervals> intervals);
    const std::vector<RateIntervals>& intervals() const { return m_intervals; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QChart* m_chart;
    QBarSeries* m_bars;
    std::vector<RateIntervals> m_intervals;
};

} // namespace ts::backtest
