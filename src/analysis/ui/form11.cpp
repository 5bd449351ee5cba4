/*
 * Turns the race's scores into a list of drawing strokes and replays that list on the window's
 * canvas. graphStrokes lays out the headings and one row per runner through a Strokes collector,
 * and the constructor draws the result in list order, so a stroke added later covers what lies
 * beneath it. From limited() onwards a score of 0 stands for no value: it shows as 0 in its column
 * but adds nothing to the bar or the average mark.
 */
#include "analysis/ui/form11.h"

#include "datastore/racecard.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QMouseEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

using namespace ui::colors;

// Heading x of the figure columns right of the chart.
constexpr int MaxX = 3120, MinX = 3480, AvrX = 3840;
constexpr std::array<int, 6> RunX = {0, 4200, 4560, 4920, 5280, 5640}; // runs 1 to 5

constexpr int ChartLeft = 240, ChartRight = 3040, RightEdge = 6840;

// Only 0 to 200 is drawn; anything else counts as no value.
constexpr int limited(int v) { return v > 200 || v < 0 ? 0 : v; }

class Strokes {
public:
    void line(int x1, int y1, int x2, int y2, QColor c, int width = 1) { m_s.push_back({GraphStroke::Line, x1, y1, x2, y2, c, width}); }
    void box(int x1, int y1, int x2, int y2, QColor fill, int width = 1) { m_s.push_back({GraphStroke::Box, x1, y1, x2, y2, fill, width}); }
    void circle(int x, int y, int r, QColor fill) { m_s.push_back({GraphStroke::Circle, x, y, r, 0, fill}); }
    void text(int x, int y, const QString& s) { m_s.push_back({GraphStroke::Text, x, y, 0, 0, Black, 1, s}); }

    // A figure in the column headed at `x`: 100 and above from 80 twips left of the heading, 1 to 99
    // with a leading blank from 20 right of it, 0 as two blanks and "0" from 50 right of it.
    void value(int x, int y, int v)
    {
        v = limited(v);
        if (v >= 100)
            text(x - 80, y, QString::number(v));
        else if (v >= 1)
            text(x + 20, y, u' ' + QString::number(v));
        else
            text(x + 50, y, u"  0"_s);
    }

    // The rule under a row: the name column and the figure columns, not the chart.
    void separator(int y)
    {
        line(0, y, ChartLeft, y, Black);
        line(ChartRight, y, RightEdge, y, DimGrey);
    }

    // Moves the list out, so this must be the last call on the collector.
    std::vector<GraphStroke> take() { return std::move(m_s); }

private:
    std::vector<GraphStroke> m_s;
};

void headings(Strokes& s)
{
    s.text(0, 0, u"X10"_s);
    const std::pair<int, const char*> columns[] = {{MaxX, "Max"}, {MinX, "Min"}, {AvrX, "Avr"},
                                                   {RunX[1], "１走"}, {RunX[2], "２走"}, {RunX[3], "３走"},
                                                   {RunX[4], "４走"}, {RunX[5], "５走"}};
    for (const auto& [x, t] : columns)
        s.text(x, 0, u8(t));
    // 50 to 180 in tens; the leading 1 of 110 to 170 is left out.
    const std::pair<int, const char*> scale[] = {{390, "5"},  {590, "6"},  {790, "7"},  {990, "8"},   {1190, "9"},
                                                 {1340, "10"}, {1590, "1"}, {1790, "2"}, {1990, "3"},  {2190, "4"},
                                                 {2390, "5"},  {2590, "6"}, {2790, "7"}, {2910, "18"}};
    for (const auto& [x, t] : scale)
        s.text(x, 0, u8(t));
}

QString rowName(int k) { return QString::number(k).rightJustified(2, u' '); }

// Row 2 in a field of 8 has its top at 480, text at 520, middle at 600 and bottom at 2160. The
// vertical rules run from the row's top to the bottom of the field, so the next row's green band
// covers part of them and that row's own rules restore it.
void row(Strokes& s, int k, int field, const prediction::RunnerScores& r)
{
    const int top = 240 * k, textY = top + 40, middle = top + 120, bottom = 240 * field + 240;
    s.box(ChartLeft, top + 30, ChartRight, top + 210, LightGreen, 2);
    for (int x = ChartLeft; x <= ChartRight; x += 200)
        s.line(x, top, x, bottom, Black);
    s.line(RunX[1], top, RunX[1], bottom, Black);
    for (int x : {MinX, AvrX, RunX[2], RunX[3], RunX[4], RunX[5]})
        s.line(x, top, x, bottom, DimGrey);

    std::array<int, 6> runs{};
    for (std::size_t j = 1; j <= 5; ++j) {
        runs[j] = limited(r.run[j].score);
        s.value(RunX[j], textY, runs[j]);
    }
    s.line(ChartLeft, middle, ChartRight, middle, Black);

    const int high = *std::max_element(runs.begin() + 1, runs.end());
    int low = 0;
    // Missing runs are skipped, or they would make the minimum 0: scores of 80, 0, 95, 60 and 0
    // give a low of 60 and a high of 95.
    for (std::size_t j = 1; j <= 5; ++j)
        if (runs[j] != 0 && (low == 0 || runs[j] < low))
            low = runs[j];
    // Without any score both are 0 and the bar is left out; a single score makes low and high
    // equal.
    if (high != 0 && low != 0)
        s.box(graphX(low), top + 80, graphX(high), top + 160, Blue);
    // The average comes from the prediction rather than from these five runs. One above 200
    // becomes 0, which means no circle and a 0 in its column.
    const int average = limited(r.avgAll);
    if (average != 0)
        s.circle(graphX(average), middle, 63, Yellow);

    s.value(MaxX, textY, high);
    s.value(MinX, textY, low);
    s.value(AvrX, textY, average);
}

} // namespace

std::vector<GraphStroke> graphStrokes(const RaceView& race)
{
    // Only the field's rows are drawn, also for fields of fewer than five.
    const int field = std::clamp(race.runners, 0, card::MaxRunners);
    // The first five rows form a block: their names and dividing rules come before the rows, so
    // the rows' vertical rules cross over them. From row 6 on, each name and rule follows its row.
    // A field of 3 gives dividing rules at 480 and 720 and a closing one at 960; a field of 0
    // leaves just the headings and the rules at 240.
    const int first = std::min(field, 5);
    const auto& runner = race.prediction.runner;
    Strokes s;
    headings(s);
    for (int k = 1; k <= first; ++k)
        s.text(0, 240 * k + 40, rowName(k));
    s.line(0, 240, RightEdge, 240, DimGrey);
    for (int k = 2; k <= first; ++k)
        s.separator(240 * k);
    for (int k = 1; k <= first; ++k)
        row(s, k, field, runner[std::size_t(k)]);
    s.separator(240 * (first + 1));
    for (int k = 6; k <= field; ++k) {
        row(s, k, field, runner[std::size_t(k)]);
        s.text(0, 240 * k + 40, rowName(k));
        s.separator(240 * (k + 1));
    }
    return s.take();
}

// The height of 4590 takes the heading line and 18 rows of 240 each, 4560 in all.
Form11::Form11(const RaceView& race, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    ui::Canvas* canvas =
        ui::setUp(this, {u"Form11"_s, u"グラフ  (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s, 6060, 4590, {ui::Mincho, 9, true}, Black, Cream, {}, true})
            .canvas;
    for (const GraphStroke& g : graphStrokes(race)) {
        canvas->setLineWidth(g.width);
        switch (g.kind) {
        case GraphStroke::Line: canvas->line(g.x1, g.y1, g.x2, g.y2, g.color); break;
        case GraphStroke::Box:
            canvas->setFillColor(g.color);
            canvas->box(g.x1, g.y1, g.x2, g.y2);
            break;
        case GraphStroke::Circle:
            canvas->setFillColor(g.color);
            // For a circle x2 holds the radius.
            canvas->circle(g.x1, g.y1, g.x2);
            break;
        case GraphStroke::Text: canvas->text(g.x1, g.y1, g.text, font(), g.color); break;
        }
    }
    canvas->setLineWidth(1);
}

// A press inside that is dragged out and released outside keeps the window open; a release that
// does not close it goes on to QWidget.
void Form11::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        close();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace ts
