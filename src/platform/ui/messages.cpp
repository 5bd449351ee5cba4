#include "platform/ui/messages.h"

#include <QMessageBox>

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

bool show(const Message& m)
{
    if (handler())
        return handler()(m);
    QMessageBox box(boxIcon(m.icon), m.title, m.text,
                    m.buttons == Buttons::Ok ? QMessageBox::Ok : (QMessageBox::Ok | QMessageBox::Cancel), m.owner);
    // File names and texts from the data are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok;
}

void warn(QWidget* owner, const QString& text) { show({owner, appTitle(), text, Icon::Exclamation, Buttons::Ok}); }

bool confirm(QWidget* owner, const QString& text)
{
    return show({owner, appTitle(), text, Icon::Information, Buttons::OkCancel});
}

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace ts::ui
