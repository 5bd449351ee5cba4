#pragma once
// The windows on screen as a user sees them, and message boxes answered without a modal loop.
#include "platform/filetable.h"
#include "platform/ui/messages.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace ts::shell {
class WindowFlow;
}

namespace ts::fixture {

// The window flow of the test function running, as the program has one: startFlow() (in init())
// makes a fresh one; endFlow() (in cleanup()) deletes it with its windows and its files, closes what
// else is on screen and runs the deletions.
void startFlow();
void endFlow();
shell::WindowFlow& flow();
// The flow's open data set.
FileTable& files();

// The visible top-level window named `name`, or null.
QWidget* topLevel(const QString& name);
inline QWidget* topLevel(const char* name) { return topLevel(QString::fromUtf8(name)); }
template <class W> W* topLevel(const QString& name) { return qobject_cast<W*>(topLevel(name)); }
template <class W> W* topLevel(const char* name) { return qobject_cast<W*>(topLevel(name)); }
// The names of the visible top-level windows but `except`, sorted; "*" marks an application-modal one.
QStringList windowsExcept(const QString& except = {});
// Closes every visible top-level window but `except`, then runs the deletions the closing left.
void closeWindowsExcept(const QString& except = {});
// Runs the deferred deletions, then the pending events.
void settle();

// For its lifetime every message box is answered with `answer` (OK when true; for a box of choices
// the number of the one chosen, from 1) and kept in `seen`.
class MessageLog {
public:
    explicit MessageLog(int answer = 1);
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // "title|text" of each box shown.
    QStringList titledTexts() const;

    int answer;
    std::vector<ui::Message> seen;

private:
    ui::MessageHandler m_previous;
};

} // namespace ts::fixture
