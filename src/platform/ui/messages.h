#pragma once
// The one way the program shows a message box, so that tests can answer it without a modal loop.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ts::ui {

enum class Icon { Exclamation, Information, Question, Stop };
enum class Buttons { Ok, OkCancel, ChoicesCancel };

struct Message {
    QWidget* owner;
    QString title;
    QString text;
    Icon icon;
    Buttons buttons;
    QStringList choices = {}; // the buttons before Cancel, with ChoicesCancel
};

// The program's own title.
QString appTitle(); // "ターフスキャン"

// Shows the box; true when the user chose OK.
bool show(const Message& m);
// A failure or missing selection: exclamation icon, OK only, titled "ターフスキャン".
void warn(QWidget* owner, const QString& text);
// A confirmation: OK and Cancel, information icon, titled "ターフスキャン".
bool confirm(QWidget* owner, const QString& text);
// A question with a button for each of `choices` and Cancel, information icon, titled
// "ターフスキャン": the number of the choice taken, from 1; 0 on Cancel.
int choose(QWidget* owner, const QString& text, const QStringList& choices);

// Replaces the message box (tests, scripted runs); returns the previous handler. An empty handler
// restores the real box. It answers with the button pressed: 1 for OK or the first choice, 2 for
// the second choice…, 0 for Cancel.
using MessageHandler = std::function<int(const Message&)>;
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace ts::ui
