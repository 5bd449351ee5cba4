/*
 * Makes and fills the statistics rows, paints the boxes behind the texts and lets a click close a
 * window. For a row, add() appends the specs under names built by cellName, and once the controls
 * exist find() must be given the same stem and suffix to get its labels back. show(), showDashes()
 * and clear() then write through those pointers, which are null in a row not made by find().
 */
#include "analysis/ui/detailparts.h"

#include "analysis/prediction/prediction.h"
#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace ts::details {

namespace {

using namespace ui::colors;

constexpr int RateWidth = 855;
constexpr int CountWidth = 495; // neighbours share a border
constexpr int CellHeight = 255;
constexpr int PercentWidth = 240;
constexpr ui::FontSpec StatsFont{ui::SystemFont, 13.5};

QString cellName(const char* stem, const char* part, const char* suffix)
{
    return u8(stem) + u8(part) + u8(suffix);
}

// Being a child object of the window it watches, the filter is deleted along with it and needs no
// other owner.
class ClickCloser : public QObject {
public:
    explicit ClickCloser(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // A press that is dragged out of the window and released outside does not close it.
            if (e->button() == Qt::LeftButton && m_window->rect().contains(e->position().toPoint())) {
                m_window->close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

void shadowBox(ui::Canvas& canvas, int left, int top, int width, int height)
{
    // The offset box goes first, or it would cover part of the face.
    yellowBox(canvas, left + 60, top + 60, width, height);
    canvas.setFillColor(LightYellow);
    canvas.boxAt(left, top, width, height);
}

void yellowBox(ui::Canvas& canvas, int left, int top, int width, int height)
{
    canvas.setFillColor(Yellow);
    canvas.boxAt(left, top, width, height);
}

ui::Spec statsCell(const QString& name, int left, int top, int width, const QString& text)
{
    return {ui::Kind::Label, name,     left,           top, width, CellHeight, text, StatsFont, Black, Cream,
            ui::Center | ui::Border | ui::Opaque};
}

void StatsRow::add(std::vector<ui::Spec>& specs, const StatsColumns& columns, int top, const char* stem,
                   const char* suffix, const QString& percent)
{
    specs.push_back(statsCell(cellName(stem, "Ren", suffix), columns.rateLeft, top, RateWidth));
    ui::Spec& rate = specs.back();
    // The reference points into the vector and must not be used after the next push_back, which
    // may move the elements.
    rate.flags = (rate.flags & ~ui::Center) | ui::Right;
    // The "%" in the window's own font: the statistics font's is taller than the row.
    specs.push_back({ui::Kind::Label, percent, columns.rateLeft + RateWidth - PercentWidth - 30, top, PercentWidth,
                     CellHeight, u"%"_s, {}, Black, {}, ui::Center});
    for (int i = 0; i < 4; ++i)
        specs.push_back(statsCell(cellName(stem, QByteArray::number(i + 1).constData(), suffix),
                                  columns.countLeft[std::size_t(i)], top, CountWidth));
}

// The indent of 270 set here equals the distance from the cell's right edge back to the "%" label,
// which add() places at rateLeft + 585.
StatsRow StatsRow::find(const ui::Controls& controls, const char* stem, const char* suffix)
{
    StatsRow row;
    row.rate = controls.get<QLabel>(cellName(stem, "Ren", suffix));
    // The number stops short of the "%" lying over the cell's right end.
    row.rate->setIndent(ui::px(PercentWidth + 30));
    for (int i = 0; i < 4; ++i)
        row.count[std::size_t(i)] = controls.get<QLabel>(cellName(stem, QByteArray::number(i + 1).constData(), suffix));
    return row;
}

void StatsRow::show(const Counts& c) const
{
    rate->setText(QString::number(prediction::topTwoRate(c[0], c[1], c[2], c[3])));
    for (std::size_t i = 0; i < 4; ++i)
        count[i]->setText(QString::number(c[i]));
}

void StatsRow::showDashes() const
{
    rate->setText(u"--"_s);
    for (QLabel* l : count)
        l->setText(u"-"_s);
}

void StatsRow::clear() const
{
    rate->clear();
    for (QLabel* l : count)
        l->clear();
}

QString numberText(std::optional<int> value) { return value ? QString::number(*value) : QString(); }

QString cornerText(std::size_t k, std::optional<int> position)
{
    // An empty position is not equal to 0: at k = 1 a 0 gives "-" and no value gives an empty
    // text, while a 0 at k = 2 gives "0".
    return k < 2 && position == 0 ? u"-"_s : numberText(position);
}

// Only labels that exist at the time of the call are changed, and their horizontal alignment is
// kept.
void centreLabelsVertically(QWidget* window)
{
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->wordWrap())
            l->setAlignment((l->alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter);
}

void closeOnClick(QWidget* window, bool onLabels)
{
    window->installEventFilter(new ClickCloser(window));
    // Labels added after this call are not covered and would still pass their clicks on to the
    // window.
    if (!onLabels)
        for (QLabel* l : window->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_NoMousePropagation);
}

} // namespace ts::details
