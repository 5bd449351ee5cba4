#pragma once
// The graph: per runner a bar from its lowest to its highest run score, a circle at its overall
// average and the figures beside the chart, drawn once when the window opens. A click closes it.
#include "analysis/raceview.h"

#include <QColor>
#include <QWidget>

#include <vector>

namespace ts {

// One step of the graph's drawing, in twips, in the order it is drawn (later steps lie over
// earlier ones).
struct GraphStroke {
    enum Kind { Line, Box, Circle, Text };
    Kind kind;
    int x1, y1;         // Line and Box: first corner; Circle: centre; Text: top-left corner
    int x2 = 0, y2 = 0; // Line and Box: second corner; Circle: radius in x2
    QColor color;       // Line and Text: pen; Box and Circle: fill (outlined in black)
    int width = 1;      // pen width in pixels
    QString text = {};
};

// Chart position of a score: 40 at 240, 10 points to 200 twips.
constexpr int graphX(int value) { return (value - 40) * 20 + 240; }

std::vector<GraphStroke> graphStrokes(const RaceView& race);

class Form11 : public QWidget {
    Q_OBJECT
public:
    explicit Form11(const RaceView& race, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace ts
