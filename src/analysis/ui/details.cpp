/*
 * Keeps the tracked windows in one list of guarded pointers, so an entry turns null when its
 * window is deleted.
 */
#include "analysis/ui/details.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace ts::details {

namespace {
std::vector<QPointer<QWidget>>& open()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}
} // namespace

void track(QWidget* window)
{
    std::erase_if(open(), [](const QPointer<QWidget>& w) { return w.isNull(); });
    open().emplace_back(window);
}

void present(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void closeAll()
{
    // The list is emptied first, so a window tracked during a close cannot disturb the loop.
    const auto windows = std::exchange(open(), {});
    for (const QPointer<QWidget>& w : windows)
        if (w)
            w->close();
}

} // namespace ts::details
