/*
 * Each message ends up in answer, which turns it into a number: 0 for Cancel, otherwise the
 * position of the pressed button counted from 1. show reduces that number to a bool, choose passes
 * it on as it is, and warn and confirm go through show. A handler set with setMessageHandler is
 * asked first, and its number is used unchanged without creating a box.
 */
#include "platform/ui/messages.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ts::ui {

namespace {
MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}

QMessageBox::Icon boxIcon(Icon i)
{
    switch (i) {
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QString appTitle() { return u"ターフスキャン"_s; }

namespace {
int answer(const Message& m)
{
    if (handler())
        return handler()(m);
    QMessageBox box(boxIcon(m.icon), m.title, m.text, QMessageBox::NoButton, m.owner);
    QList<QPushButton*> choices;
    switch (m.buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: choices << box.addButton(QMessageBox::Ok); break;
    case Buttons::ChoicesCancel:
        for (const QString& text : m.choices)
            choices << box.addButton(text, QMessageBox::AcceptRole);
        break;
    }
    if (m.buttons != Buttons::Ok)
        box.addButton(QMessageBox::Cancel);
    // File names and texts from the data are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Cancel is not in choices, so indexOf gives -1 and the result is 0; the second choice has
    // index 1 and gives 2.
    return int(choices.indexOf(qobject_cast<QPushButton*>(box.clickedButton()))) + 1;
}
} // namespace

bool show(const Message& m) { return answer(m) != 0; }

int choose(QWidget* owner, const QString& text, const QStringList& choices)
{
    return answer({owner, appTitle(), text, Icon::Information, Buttons::ChoicesCancel, choices});
}

void warn(QWidget* owner, const QString& text) { show({owner, appTitle(), text, Icon::Exclamation, Buttons::Ok}); }

bool confirm(QWidget* owner, const QString& text)
{
    return show({owner, appTitle(), text, Icon::Information, Buttons::OkCancel});
}

MessageHandler setMessageHandler(MessageHandler h)
{
    // The old handler is moved out before the slot is overwritten, so the caller can put it back
    // later.
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace ts::ui
