#pragma once
// A window's controls as data: one table row per control (kind, name, place in twips, caption,
// font, colours, flags), built by one helper. Names follow the original's controls, an indexed
// member written with its index: "Bamei(3)".
#include "platform/text.h"

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace ts::ui {

enum class Kind { Label, Button, Edit, Check, Frame, Group, List };

enum Flag : unsigned {
    Border = 1u << 0,      // single-line border
    Opaque = 1u << 1,      // label filled with its background colour (labels are transparent otherwise)
    Center = 1u << 2,      // centred text
    Right = 1u << 3,       // right-aligned text
    Hidden = 1u << 4,      // not visible at start
    Disabled = 1u << 5,    // not enabled at start
    NoFocus = 1u << 6,     // takes no keyboard focus
};

struct FontSpec {
    const char* family = nullptr; // nullptr: the window's font
    double points = 0;
    bool bold = false;
};

struct Spec {
    Kind kind;
    QString name;
    int left, top, width, height; // twips, inside the parent's client area
    QString text;
    FontSpec font = {};
    QColor fg = {};     // invalid: default colour
    QColor bg = {};     // invalid: default colour
    unsigned flags = 0;
    QString parent = {}; // name of a Frame/Group built earlier; empty: the window
};

// How a row of a layout table looks: all but its name, place and text.
struct Look {
    FontSpec font = {};
    QColor fg = {};
    QColor bg = {};
    unsigned flags = 0;
    QString parent = {};
    Look with(unsigned more) const
    {
        Look l = *this;
        l.flags |= more;
        return l;
    }
    Look in(FontSpec other) const
    {
        Look l = *this;
        l.font = other;
        return l;
    }
};

// Rows of a layout table, every kind in one order: name, place (twips), text, look.
Spec label(const QString& name, int left, int top, int width, int height, const QString& text = {},
           const Look& look = {});
Spec button(const QString& name, int left, int top, int width, int height, const QString& text = {},
            const Look& look = {});

// A label drawn the way the original drew one, whenever its text is set: a caption wider than the
// label breaks at the label's width and shows from its first character; what does not fit the
// label's height is cut at the bottom. A centred text is centred without its trailing blanks of
// either width. The yen sign and the overline are drawn half-width. A border is black, whatever
// the text colour.
class Label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The caption's lines as laid out in the label, the first at its top; those below the label's
    // height are cut off.
    QStringList captionLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        QPointF baseline; // start of the text's base line
    };
    std::vector<Line> layoutLines() const;
};

// `text` broken into lines of at most `width` pixels of `metrics`: Japanese text breaks between any
// two characters, a word of half-width letters and digits at the blanks around it (or anywhere when
// it is longer than a line); blanks at a break are dropped. A line holds at least one character.
// The yen sign and the overline count as half-width, as the code page has them.
QStringList breakLines(const QString& text, const QFontMetricsF& metrics, qreal width);

// Indexed name: "Bamei(3)".
inline QString member(const char* group, int index) { return u8(group) + u'(' + QString::number(index) + u')'; }

// The controls of a window by name. A window takes its controls into its members once, as it is
// built: a name its table does not hold, or a control of another class, stops the program there
// with a message naming the window and the control, so a misspelt name fails the first time the
// window is built (every window is built by the tests), never later as a null pointer.
class Controls {
public:
    template <class T> T* get(const QString& name) const
    {
        T* w = qobject_cast<T*>(m_byName.value(name));
        if (!w)
            missing(name, T::staticMetaObject.className());
        return w;
    }
    template <class T> T* get(const char* name) const { return get<T>(u8(name)); }
    template <class T> T* get(const char* group, int index) const { return get<T>(member(group, index)); }
    QWidget* widget(const QString& name) const { return get<QWidget>(name); }

    explicit Controls(const QString& window = {}) : m_window(window) {}
    void add(const QString& name, QWidget* w) { m_byName.insert(name, w); }

private:
    [[noreturn]] void missing(const QString& name, const char* className) const;

    QString m_window;
    QHash<QString, QWidget*> m_byName;
};

// Creates the controls of `specs` in order (which is also the tab order) on `window`.
Controls build(QWidget* window, const std::vector<Spec>& specs);
// Applies colours the way the original set them on a control.
void setColors(QWidget* w, QColor fg, QColor bg);

} // namespace ts::ui
