#pragma once
// The installer's message boxes, all titled "インストール". One seam: a run with dialogs shows them,
// a scripted run prints them, and tests record and answer them.
#include <QString>

#include <functional>

class QWidget;

namespace ts::installer {

enum class Icon { Stop, Information, Question };

struct Message {
    QString text;
    Icon icon;
};

inline const char16_t* const MessageTitle = u"インストール";

using MessageHandler = std::function<void(const Message&, QWidget* owner)>;

// Replaces how messages are given; an empty handler restores the message boxes.
void setMessageHandler(MessageHandler handler);
// The window that owns messages given without one (the main window while it exists).
void setMessageOwner(QWidget* owner);
// Shows `text` with an OK button and waits for it.
void tell(const QString& text, Icon icon, QWidget* owner = nullptr);
// Prints a message on the terminal: errors to stderr, the rest to stdout.
void printMessage(const Message& message);

} // namespace ts::installer
