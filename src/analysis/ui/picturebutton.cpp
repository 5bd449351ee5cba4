/*
 * Paints the toolbar pictures in code and shows them on a button. toolbarPictures draws a glyph
 * once on a transparent ground, and compose lays it on a grey face for each of the three states,
 * adding the edge last. PictureButton keeps the finished pixmaps and picks one at each paint from
 * m_available and the base class's down state. Press and release reach QAbstractButton only while
 * the button is available, whereas the hint is sent on every mouse move.
 */
#include "analysis/ui/picturebutton.h"

#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

using namespace Qt::StringLiterals;

namespace ts::board {

namespace {

using namespace ui::colors;

// The glyph coordinates below are literals drawn for this size, so changing it means redrawing
// them.
constexpr int Width = 24;
constexpr int Height = 22;

// Leaves its pen and brush set on the painter; the folded corner of the Card glyph is drawn with
// the pen left here.
void outlined(QPainter& p, const QPolygon& shape, QColor fill, QColor pen)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawPolygon(shape);
}

void text(QPainter& p, const QString& s, int pixelSize, QColor color)
{
    QFont f = ui::font(ui::Gothic, 9, true);
    // The pixel size replaces the 9 points given above, so the text fits the fixed picture
    // whatever the screen resolution.
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, Width, Height), Qt::AlignCenter, s);
}

// The picture alone on a transparent ground, drawn inside the 2-pixel bevel.
QImage glyphImage(Glyph glyph, int number)
{
    QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled. The transparent ground lets the
    // button face show through and lets ink tell strokes from background by alpha.
    img.fill(Qt::transparent);
    QPainter p(&img);
    switch (glyph) {
    case Glyph::Race:
        p.setRenderHint(QPainter::TextAntialiasing);
        // Two digits get a smaller size to fit the width: race 9 is drawn at 14 pixels, race 10 at
        // 12.
        text(p, QString::number(number), number < 10 ? 14 : 12, QColor(0, 0, 128));
        break;
    case Glyph::File: // an open folder
        outlined(p, QPolygon({{4, 5}, {9, 5}, {10, 7}, {18, 7}, {18, 17}, {4, 17}}), QColor(255, 255, 0), QColor(128, 128, 0));
        // Drawn second, so the front of the folder covers the lower part of its back.
        outlined(p, QPolygon({{7, 10}, {21, 10}, {18, 17}, {4, 17}}), QColor(255, 255, 160), QColor(128, 128, 0));
        break;
    case Glyph::Tickets: // a betting ticket with a mark
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        // With a pen, drawRect reaches one pixel further than its size: this outline runs from x 3
        // to 20 and from y 5 to 16.
        p.drawRect(3, 5, 17, 11);
        p.setPen(QColor(255, 0, 0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(5, 8, 5, 5);
        p.setPen(Qt::black);
        for (int y : {8, 10, 12})
            p.drawLine(12, y, 18, y);
        p.drawLine(12, 14, 15, 14);
        break;
    case Glyph::Results: // a winner's medal on its ribbon
        outlined(p, QPolygon({{7, 2}, {10, 2}, {12, 8}, {14, 2}, {17, 2}, {14, 10}, {10, 10}}), QColor(255, 0, 0), QColor(128, 0, 0));
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 204, 0));
        // Drawn after the ribbon, to cover its lower end.
        p.drawEllipse(7, 9, 10, 10);
        p.setPen(QColor(128, 96, 0));
        p.drawLine(12, 11, 12, 17);
        p.drawLine(11, 12, 12, 11);
        break;
    case Glyph::Graph: // bars over axes
        // Without a pen the bars keep their exact size. Each has top plus height equal to 18 (11 +
        // 7, 7 + 11, 4 + 14), so they all stand directly on the axis line at y 18.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawRect(7, 11, 3, 7);
        p.setBrush(QColor(0, 160, 0));
        p.drawRect(12, 7, 3, 11);
        p.setBrush(QColor(0, 0, 255));
        p.drawRect(17, 4, 3, 14);
        p.setPen(Qt::black);
        p.drawLine(4, 3, 4, 18);
        p.drawLine(4, 18, 21, 18);
        break;
    case Glyph::Card: // a printed programme page
        outlined(p, QPolygon({{6, 3}, {14, 3}, {18, 7}, {18, 19}, {6, 19}}), Qt::white, Qt::black);
        p.drawLine(14, 3, 14, 7);
        p.drawLine(14, 7, 18, 7);
        p.setPen(QColor(0, 0, 128));
        for (int y : {9, 12, 15})
            p.drawLine(8, y, 16, y);
        break;
    case Glyph::Return: // back to the start
        outlined(p, QPolygon({{3, 11}, {10, 4}, {10, 8}, {20, 8}, {20, 14}, {10, 14}, {10, 18}}), QColor(0, 176, 0), QColor(0, 80, 0));
        break;
    case Glyph::Print: // a printer with its sheet
        outlined(p, QPolygon({{7, 2}, {16, 2}, {16, 9}, {7, 9}}), Qt::white, Qt::black);
        // Painted from back to front: the body covers the foot of the rear sheet, and the front
        // sheet then covers part of the body.
        outlined(p, QPolygon({{3, 9}, {20, 9}, {20, 16}, {3, 16}}), QColor(160, 160, 160), Qt::black);
        outlined(p, QPolygon({{6, 14}, {17, 14}, {17, 19}, {6, 19}}), Qt::white, Qt::black);
        p.setPen(QColor(0, 200, 0));
        p.drawPoint(18, 11);
        p.drawPoint(17, 11);
        break;
    case Glyph::Help:
        p.setRenderHint(QPainter::TextAntialiasing);
        text(p, u"?"_s, 17, QColor(0, 0, 160));
        break;
    case Glyph::Exit: // an open door
        outlined(p, QPolygon({{6, 2}, {17, 2}, {17, 19}, {6, 19}}), QColor(64, 64, 64), Qt::black);
        outlined(p, QPolygon({{6, 2}, {13, 5}, {13, 21}, {6, 19}}), QColor(176, 96, 48), QColor(96, 48, 16));
        p.setPen(QColor(255, 255, 0));
        p.drawPoint(11, 12);
        break;
    }
    return img;
}

// The dark strokes of the picture in one colour; light fills drop out, as on a greyed toolbar.
QImage ink(const QImage& glyph, QColor color)
{
    QImage img(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor c = glyph.pixelColor(x, y);
            // The alpha limit drops the faint edge pixels of smoothed text. Lightness is the mean
            // of the largest and smallest colour channel: the folder's back (255, 255, 0) comes to
            // about 127 and counts as ink, while its front (255, 255, 160) comes to about 207 and
            // drops out.
            if (c.alpha() > 96 && c.lightness() < 160)
                img.setPixelColor(x, y, color);
        }
    return img;
}

// The button face with a raised or sunken 3-D edge.
void bevel(QPainter& p, bool sunken)
{
    const QColor topLeft = sunken ? DarkGrey : QColor(Qt::white);
    const QColor bottomRight = sunken ? QColor(Qt::white) : QColor(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.setPen(topLeft);
    p.drawLine(0, 0, Width - 1, 0);
    p.drawLine(0, 0, 0, Height - 1);
    // Drawn after the top and left lines, so the two corners they share, bottom left and top
    // right, take this colour.
    p.setPen(bottomRight);
    p.drawLine(0, Height - 1, Width - 1, Height - 1);
    p.drawLine(Width - 1, 0, Width - 1, Height - 1);
    // Only the raised edge has this second, inner line.
    if (!sunken) {
        p.setPen(DarkGrey);
        p.drawLine(1, Height - 2, Width - 2, Height - 2);
        p.drawLine(Width - 2, 1, Width - 2, Height - 2);
    }
}

enum class State { Up, Down, Deep };

QPixmap compose(const QImage& glyph, State state)
{
    QImage img(Width, Height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Grey);
    QPainter p(&img);
    switch (state) {
    case State::Up: p.drawImage(0, 0, glyph); break;
    // One pixel right and down, so the picture seems to move with the pressed face.
    case State::Down: p.drawImage(1, 1, glyph); break;
    case State::Deep: // the embossed grey of an unavailable command
        // The white copy goes first, one pixel off, so that it shows only beside the grey strokes;
        // in the other order it would cover parts of them.
        p.drawImage(1, 1, ink(glyph, Qt::white));
        p.drawImage(0, 0, ink(glyph, DarkGrey));
        break;
    }
    // Comes after the glyph, so no stroke can cover the edge. The unavailable state gets the
    // raised edge too.
    bevel(p, state == State::Down);
    // Painting must be finished before the image is converted.
    p.end();
    return QPixmap::fromImage(img);
}

} // namespace

Pictures toolbarPictures(Glyph glyph, int number)
{
    const QImage g = glyphImage(glyph, number);
    return {compose(g, State::Up), compose(g, State::Down), compose(g, State::Deep)};
}

PictureButton::PictureButton(Pictures pictures, QString hint, QWidget* parent)
    : QAbstractButton(parent)
    , m_pictures(std::move(pictures))
    , m_hint(std::move(hint))
{
    setMouseTracking(true); // the hint follows the pointer, no button held
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

// Uses its own flag instead of setEnabled, because Qt sends no mouse events to a disabled widget
// and the hint would stop.
void PictureButton::setAvailable(bool available)
{
    m_available = available;
    // Ends a press in progress. The release will not reach the base class any more, so the button
    // would otherwise look pressed when it becomes available again.
    if (!available)
        setDown(false);
    update();
}

// Unavailable wins over pressed.
const QPixmap& PictureButton::shownPicture() const
{
    if (!m_available)
        return m_pictures.deep;
    return isDown() ? m_pictures.down : m_pictures.up;
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, shownPicture());
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    // The base class never sees the press of a grey button, so no click follows. Accepting the
    // event keeps it from going on to the parent widget.
    if (m_available)
        QAbstractButton::mousePressEvent(event);
    else
        event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_available)
        QAbstractButton::mouseReleaseEvent(event);
    else
        event->accept();
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT hinted(m_hint);
    if (m_available)
        QAbstractButton::mouseMoveEvent(event);
    else
        event->accept();
}

} // namespace ts::board
