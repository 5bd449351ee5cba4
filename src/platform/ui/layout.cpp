#include "platform/ui/layout.h"

#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace ts::ui {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\u3000'; }

QString withoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// The code page's half-width 0x5C and 0x7E show as a yen sign and an overline, which the substituted
// fonts draw full-width: they are measured and drawn at the width of a half-width digit.
bool isHalfWidthSign(QChar c) { return c == u'\u00A5' || c == u'\u203E'; }

qreal signWidth(const QFontMetricsF& fm, QChar sign)
{
    return std::min(fm.horizontalAdvance(sign), fm.horizontalAdvance(u'0'));
}

qreal textWidth(const QString& s, const QFontMetricsF& fm)
{
    qreal width = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !isHalfWidthSign(s.at(i)))
            continue;
        width += fm.horizontalAdvance(s.mid(from, i - from));
        if (i < s.size())
            width += signWidth(fm, s.at(i));
        from = i + 1;
    }
    return width;
}

void drawText(QPainter& p, QPointF at, const QString& s, const QFontMetricsF& fm)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !isHalfWidthSign(s.at(i)))
            continue;
        const QString run = s.mid(from, i - from);
        p.drawText(at, run);
        at.rx() += fm.horizontalAdvance(run);
        if (i < s.size()) {
            const qreal full = fm.horizontalAdvance(s.at(i)), half = signWidth(fm, s.at(i));
            p.save();
            p.translate(at);
            p.scale(full > 0 ? half / full : 1, 1);
            p.drawText(QPointF(0, 0), QString(s.at(i)));
            p.restore();
            at.rx() += half;
        }
        from = i + 1;
    }
}

// A half-width letter, digit or sign: the original kept runs of these together as words.
bool inWord(QChar c) { return c != u' ' && (c.unicode() < 0x80 || isHalfWidthSign(c)); }

// The position after the character at `i` (a surrogate pair is one character).
qsizetype nextChar(const QString& s, qsizetype i)
{
    return i + (s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1);
}

// A border one pixel wide in black, on the widget's edge.
void drawBorder(QWidget* w)
{
    QPainter p(w);
    alignOutline(p, 1);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)); // square corners at any ratio
    p.setBrush(Qt::NoBrush);
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

// A frame whose border is black whatever its colours.
class BorderFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (frameShape() == QFrame::Box)
            drawBorder(this);
        else
            QFrame::paintEvent(event);
    }
};

} // namespace

QStringList breakLines(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    for (QString paragraph : text.split(u'\n')) {
        if (paragraph.endsWith(u'\r'))
            paragraph.chop(1);
        qsizetype start = 0;
        do {
            // The longest run of characters from `start` that fits; at least one.
            qsizetype end = start == paragraph.size() ? start : nextChar(paragraph, start);
            while (end < paragraph.size()) {
                const qsizetype next = nextChar(paragraph, end);
                if (textWidth(paragraph.mid(start, next - start), metrics) > width)
                    break;
                end = next;
            }
            if (end < paragraph.size() && inWord(paragraph.at(end - 1)) && inWord(paragraph.at(end))) {
                // Inside a half-width word: break before the word when the line holds anything else.
                qsizetype wordStart = end;
                while (wordStart > start && inWord(paragraph.at(wordStart - 1)))
                    --wordStart;
                if (wordStart > start)
                    end = wordStart;
            }
            QString line = paragraph.mid(start, end - start);
            start = end;
            if (start < paragraph.size()) {
                while (line.endsWith(u' '))
                    line.chop(1);
                while (start < paragraph.size() && paragraph.at(start) == u' ')
                    ++start;
            }
            lines.push_back(line);
        } while (start < paragraph.size());
    }
    return lines;
}

std::vector<Label::Line> Label::layoutLines() const
{
    const Qt::Alignment align = alignment();
    QRectF area = contentsRect(); // inside the border
    if (indent() > 0) {
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent());
        else if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent());
    }
    const bool right = align & Qt::AlignRight;
    const bool centred = align & Qt::AlignHCenter;
    const QFontMetricsF fm(font());
    // Trailing blanks show nothing on the left and only shift a centred text.
    const QStringList texts = breakLines(right ? text() : withoutTrailingBlanks(text()), fm, area.width());

    const qreal height = fm.height() + fm.lineSpacing() * qreal(texts.size() - 1);
    qreal top = area.top();
    // A text taller than the label, even a single line, is shown from its top, whatever the alignment.
    if (height <= area.height()) {
        if (align & Qt::AlignVCenter)
            top = area.top() + (area.height() - height) / 2;
        else if (align & Qt::AlignBottom)
            top = area.bottom() - height;
    }
    std::vector<Line> lines;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString t = centred ? withoutTrailingBlanks(texts.at(i)) : texts.at(i);
        const qreal room = std::max<qreal>(0, area.width() - textWidth(t, fm));
        const qreal x = centred ? room / 2 : right ? room : 0;
        lines.push_back({t, QPointF(area.left() + x, top + fm.lineSpacing() * qreal(i) + fm.ascent())});
    }
    return lines;
}

QStringList Label::captionLines() const
{
    QStringList out;
    for (const Line& l : layoutLines())
        out.push_back(l.text);
    return out;
}

void Label::paintEvent(QPaintEvent* event)
{
    if (!pixmap().isNull()) {
        QLabel::paintEvent(event);
    } else {
        QPainter p(this);
        p.setClipRect(contentsRect());
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QFontMetricsF fm(font());
        for (const Line& l : layoutLines())
            drawText(p, l.baseline, l.text, fm);
    }
    if (frameShape() == QFrame::Box)
        drawBorder(this);
}

namespace {
Spec row(Kind kind, const QString& name, int left, int top, int width, int height, const QString& text,
         const Look& look)
{
    return {kind, name, left, top, width, height, text, look.font, look.fg, look.bg, look.flags, look.parent};
}
} // namespace

Spec label(const QString& name, int left, int top, int width, int height, const QString& text, const Look& look)
{
    return row(Kind::Label, name, left, top, width, height, text, look);
}

Spec button(const QString& name, int left, int top, int width, int height, const QString& text, const Look& look)
{
    return row(Kind::Button, name, left, top, width, height, text, look);
}

void setColors(QWidget* w, QColor fg, QColor bg)
{
    QPalette pal = w->palette();
    if (fg.isValid()) {
        pal.setColor(QPalette::WindowText, fg);
        pal.setColor(QPalette::ButtonText, fg);
        pal.setColor(QPalette::Text, fg);
    }
    if (bg.isValid()) {
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Button, bg);
        pal.setColor(QPalette::Base, bg);
    }
    w->setPalette(pal);
}

namespace {

QWidget* create(const Spec& s, QWidget* parent)
{
    switch (s.kind) {
    case Kind::Label: {
        auto* l = new Label(s.text, parent);
        l->setTextFormat(Qt::PlainText);
        l->setAutoFillBackground(s.flags & Opaque);
        if (s.flags & Border) {
            l->setFrameShape(QFrame::Box);
            l->setLineWidth(1);
        }
        Qt::Alignment a = Qt::AlignTop;
        a |= (s.flags & Center) ? Qt::AlignHCenter : (s.flags & Right) ? Qt::AlignRight : Qt::AlignLeft;
        l->setAlignment(a);
        return l;
    }
    case Kind::Button: {
        auto* b = new QPushButton(s.text, parent);
        b->setAutoDefault(false);
        return b;
    }
    case Kind::Edit: return new QLineEdit(s.text, parent);
    case Kind::Check: return new QCheckBox(s.text, parent);
    case Kind::Frame: {
        auto* f = new BorderFrame(parent);
        f->setAutoFillBackground(s.bg.isValid());
        if (s.flags & Border)
            f->setFrameShape(QFrame::Box);
        return f;
    }
    case Kind::Group: return new QGroupBox(s.text, parent);
    case Kind::List: return new QListWidget(parent);
    }
    return nullptr;
}

} // namespace

void Controls::missing(const QString& name, const char* className) const
{
    qFatal("%s: no control %s of class %s in its layout table", qUtf8Printable(m_window), qUtf8Printable(name),
           className);
}

Controls build(QWidget* window, const std::vector<Spec>& specs)
{
    Controls c(window->objectName());
    QWidget* previous = nullptr;
    for (const Spec& s : specs) {
        // A parent is built before its children.
        QWidget* parent = s.parent.isEmpty() ? window : c.widget(s.parent);
        QWidget* w = create(s, parent);
        w->setObjectName(s.name);
        w->setGeometry(rect(s.left, s.top, s.width, s.height));
        if (s.font.family)
            w->setFont(font(s.font.family, s.font.points, s.font.bold));
        else if (s.font.points > 0 || s.font.bold) {
            QFont f = parent->font();
            if (s.font.points > 0)
                f.setPointSizeF(s.font.points);
            f.setBold(s.font.bold);
            w->setFont(f);
        }
        setColors(w, s.fg, s.bg);
        if (s.flags & Hidden)
            w->hide();
        if (s.flags & Disabled)
            w->setEnabled(false);
        if (s.flags & NoFocus)
            w->setFocusPolicy(Qt::NoFocus);
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
        c.add(s.name, w);
    }
    return c;
}

} // namespace ts::ui
