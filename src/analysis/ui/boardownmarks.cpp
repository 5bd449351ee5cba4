#include "analysis/ui/boardownmarks.h"

#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"

#include <QActionGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace ts::board {

namespace {

// The marks' keys work while the menu is open, as its shortcut column says.
class MenuKeys : public QObject {
public:
    MenuKeys(QMenu* menu, std::function<void(own::Mark)> chosen) : QObject(menu), m_chosen(std::move(chosen))
    {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const std::optional<own::Mark> mark = ownMarkOfKey(*static_cast<QKeyEvent*>(event));
        if (!mark)
            return false;
        static_cast<QMenu*>(watched)->close();
        m_chosen(*mark);
        return true;
    }

private:
    std::function<void(own::Mark)> m_chosen;
};

} // namespace

QMenu* ownMarkMenu(QWidget* parent, own::Mark current, std::function<void(own::Mark)> chosen)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"OwnMarkMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(ui::font(ui::Gothic, 12)); // the marks as large as the board's own
    auto* group = new QActionGroup(menu);
    for (int m = 1; m <= own::MarkCount; ++m) {
        const auto mark = own::Mark(m % own::MarkCount); // 1 to 6, then None
        const bool none = mark == own::Mark::None;
        QAction* a = menu->addAction(none ? u"印なし"_s : own::markText(mark));
        a->setObjectName(u"OwnMark"_s + (none ? u"None"_s : QString::number(m)));
        a->setShortcut(none ? QKeySequence(Qt::Key_Delete) : QKeySequence(Qt::Key_0 + m));
        a->setCheckable(true);
        a->setChecked(mark == current);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, menu, [chosen, mark] { chosen(mark); });
        if (none)
            menu->insertSeparator(a);
    }
    new MenuKeys(menu, std::move(chosen));
    return menu;
}

std::optional<own::Mark> ownMarkOfKey(const QKeyEvent& event)
{
    if (event.modifiers() != Qt::NoModifier && event.modifiers() != Qt::KeypadModifier)
        return std::nullopt;
    const int key = event.key();
    if (key >= Qt::Key_1 && key <= Qt::Key_6)
        return own::Mark(key - Qt::Key_0);
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        return own::Mark::None;
    return std::nullopt;
}

OwnMarksView::OwnMarksView(QWidget* parent, const std::array<QLabel*, OwnMarkRows + 1>& names,
                           std::function<QRect(int)> rowRect)
    : m_rowRect(std::move(rowRect))
{
    for (int n = 1; n <= OwnMarkRows; ++n) {
        QLabel* name = names[std::size_t(n)];
        // One full-width character at the right end of the cell, clear of a name's nine characters.
        auto* l = new QLabel(name);
        l->setObjectName(ui::member("OwnSirusi", n));
        l->setFont(ui::font(ui::Gothic, 10.5, true));
        l->setAlignment(Qt::AlignCenter);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ui::colors::Red);
        l->setPalette(p);
        const int width = l->fontMetrics().height();
        l->setGeometry(name->width() - width, 0, width, name->height());
        l->setAttribute(Qt::WA_TransparentForMouseEvents); // the cell's clicks stay the cell's
        l->setToolTip(u"自分の印"_s);
        m_marks[std::size_t(n)] = l;
    }
    m_selection = new QFrame(parent);
    m_selection->setObjectName(u"OwnSelection"_s);
    m_selection->setFrameShape(QFrame::Box);
    m_selection->setLineWidth(2);
    QPalette p = m_selection->palette();
    p.setColor(QPalette::WindowText, ui::colors::Blue);
    m_selection->setPalette(p);
    m_selection->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selection->hide();
}

void OwnMarksView::setMarks(const std::map<int, own::Mark>& marks)
{
    m_current = marks;
    for (int n = 1; n <= OwnMarkRows; ++n)
        m_marks[std::size_t(n)]->setText(own::markText(markOf(n)));
}

own::Mark OwnMarksView::markOf(int runner) const
{
    const auto it = m_current.find(runner);
    return it == m_current.end() ? own::Mark::None : it->second;
}

void OwnMarksView::setSelected(int row)
{
    if (row < 1 || row > OwnMarkRows) {
        m_selection->hide();
        return;
    }
    m_selection->setGeometry(m_rowRect(row));
    m_selection->show();
    m_selection->raise();
}

} // namespace ts::board
