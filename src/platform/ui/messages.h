#pragma once
// The one way the program shows a message box, so that tests can answer it without a modal loop.
#include <QString>

#include <functional>

class QWidget;

namespace ts::ui {

enum class Icon { Exclamation, Information, Question, Stop };
enum class Buttons { Ok, OkCancel };

struct Message {
    QWidget* owner;
    QString title;
    QString text;
    Icon icon;
    Buttons buttons;
};

// The program's own title.
QString appTitle(); // "ターフスキャン"

// Shows the box; true when the user chose OK.
bool show(const Message& m);
// A failure or missing selection: exclamation icon, OK only, titled "ターフスキャン".
void warn(QWidget* owner, const QString& text);
// A confirmation: OK and Cancel, information icon, titled "ターフスキャン".
bool confirm(QWidget* owner, const QString& text);

// Replaces the message box (tests, scripted runs); returns the previous handler. An empty handler
// restores the real box.
using MessageHandler = std::function<bool(const Message&)>;
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace ts::ui
