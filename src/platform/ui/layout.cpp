#include "platform/ui/layout.h"

#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace ts::ui {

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
        auto* l = new QLabel(s.text, parent);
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
        auto* f = new QFrame(parent);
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

Controls build(QWidget* window, const std::vector<Spec>& specs)
{
    Controls c;
    QWidget* previous = nullptr;
    for (const Spec& s : specs) {
        QWidget* parent = s.parent.isEmpty() ? window : c.widget(s.parent);
        Q_ASSERT_X(parent, "ts::ui::build", "parent must be built before its children");
        if (!parent)
            parent = window;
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
