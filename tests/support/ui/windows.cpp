/*
 * Holds the one window flow of a running test and drives the visible top-level windows through
 * Qt's application-wide list. startFlow() has to come before flow() or files(), which dereference
 * the pointer unchecked. endFlow() drops the flow first, then closes the windows that remain and
 * flushes their deletions.
 */
#include "support/ui/windows.h"

#include "shell/ui/windowflow.h"

#include <QApplication>

#include <memory>

namespace ts::fixture {

namespace {
std::unique_ptr<shell::WindowFlow> current;
}

void startFlow() { current = std::make_unique<shell::WindowFlow>(); }

void endFlow()
{
    current.reset();
    closeWindowsExcept();
    settle();
}

shell::WindowFlow& flow() { return *current; }

FileTable& files() { return current->files(); }

QWidget* topLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

QStringList windowsExcept(const QString& except)
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() != except)
            out << w->objectName() + (w->windowModality() == Qt::ApplicationModal ? QStringLiteral("*") : QString());
    out.sort();
    return out;
}

void closeWindowsExcept(const QString& except)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() != except)
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void settle()
{
    // Deferred deletions are sent by type because processEvents() alone does not run them outside
    // an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The handler captures this and reads the member on each box, so a test may change answer between
// boxes.
MessageLog::MessageLog(int answer)
    : answer(answer), m_previous(ui::setMessageHandler([this](const ui::Message& m) {
          seen.push_back(m);
          return this->answer;
      }))
{
}

// Logs that overlap must end in reverse order, as each puts back the handler it found.
MessageLog::~MessageLog() { ui::setMessageHandler(m_previous); }

QStringList MessageLog::titledTexts() const
{
    QStringList out;
    for (const ui::Message& m : seen)
        out << m.title + u'|' + m.text;
    return out;
}

} // namespace ts::fixture
