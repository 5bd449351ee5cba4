#include "analysis/ui/boardownmarks.h"

#include "platform/ui/fonts.h"

#include <QKeyEvent>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace ts::board {

QMenu* ownMarkMenu(QWidget* parent, std::function<void(own::Mark)> chosen)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"OwnMarkMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(ui::font(ui::Gothic, 12)); // the marks as large as the board's own
    for (int m = 1; m <= own::MarkCount; ++m) {
        const auto mark = own::Mark(m % own::MarkCount); // 1 to 6, then None
        const bool none = mark == own::Mark::None;
        QAction* a = menu->addAction(none ? u"印なし"_s : own::markText(mark));
        a->setObjectName(u"OwnMark"_s + (none ? u"None"_s : QString::number(m)));
        a->setShortcut(none ? QKeySequence(Qt::Key_Delete) : QKeySequence(Qt::Key_0 + m));
        QObject::connect(a, &QAction::triggered, menu, [chosen, mark] { chosen(mark); });
        if (none)
            menu->insertSeparator(a);
    }
    return menu;
}

std::optional<own::Mark> ownMarkOfKey(const QKeyEvent& event)
{
    if (event.modifiers() != Qt::NoModifier)
        return std::nullopt;
    const int key = event.key();
    if (key >= Qt::Key_1 && key <= Qt::Key_6)
        return own::Mark(key - Qt::Key_0);
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        return own::Mark::None;
    return std::nullopt;
}

} // namespace ts::board
