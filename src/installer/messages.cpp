#include "messages.h"

#include <QMessageBox>
#include <QPointer>

#include <cstdio>

namespace ts::installer {
namespace {

MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}

// The installer's main dialog, which a message without an owner of its own belongs to.
QPointer<QWidget> defaultOwner;

void showBox(const Message& m, QWidget* owner)
{
    const QMessageBox::Icon icon = m.icon == Icon::Stop ? QMessageBox::Critical
        : m.icon == Icon::Question                      ? QMessageBox::Question
                                                        : QMessageBox::Information;
    QMessageBox box(icon, QString::fromUtf16(MessageTitle), m.text, QMessageBox::Ok, owner);
    // Texts carry names from the script and the disk: a "<b>" in one is shown, not obeyed.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void setMessageHandler(MessageHandler h) { handler() = std::move(h); }

void setMessageOwner(QWidget* owner) { defaultOwner = owner; }

void tell(const QString& text, Icon icon, QWidget* owner)
{
    const Message m{text, icon};
    QWidget* w = owner ? owner : defaultOwner.data();
    if (handler())
        handler()(m, w);
    else
        showBox(m, w);
}

void printMessage(const Message& m)
{
    const QByteArray line = (QString::fromUtf16(MessageTitle) + u": " + m.text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), m.icon == Icon::Stop ? stderr : stdout);
    std::fflush(m.icon == Icon::Stop ? stderr : stdout);
}

} // namespace ts::installer
