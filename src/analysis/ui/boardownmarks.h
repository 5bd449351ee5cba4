#pragma once
// The user's own marks on the runner board: the menu a right-click on a runner's row opens, and the
// keys that mark the selected runner (1 to 6, Delete or Backspace for none).
#include "datastore/own/ownstore.h"

#include <functional>
#include <optional>

class QKeyEvent;
class QMenu;
class QWidget;

namespace ts::board {

// The marks in the order of the keys 1 to 6, then none; `chosen` is called with the one taken. The
// menu deletes itself when it closes.
QMenu* ownMarkMenu(QWidget* parent, std::function<void(own::Mark)> chosen);
// The mark a key press without modifiers stands for, if any.
std::optional<own::Mark> ownMarkOfKey(const QKeyEvent& event);

} // namespace ts::board
