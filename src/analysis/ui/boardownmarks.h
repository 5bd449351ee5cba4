#pragma once
// The user's own marks on the runner board: the menu a right-click on a runner's row opens, the
// keys that mark the selected runner (1 to 6, Delete or Backspace for none), and what the board
// shows of them: each runner's own mark at the right end of its name cell (the program's marks keep
// their column) and a frame around the row the keys act on.
#include "datastore/own/ownstore.h"

#include <array>
#include <functional>
#include <map>
#include <optional>

class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QRect;
class QWidget;

namespace ts::board {

// The marks in the order of the keys 1 to 6, then none, `current` checked; `chosen` is called with
// the one taken, by a click or by its key while the menu is open. The menu deletes itself when it
// closes.
QMenu* ownMarkMenu(QWidget* parent, own::Mark current, std::function<void(own::Mark)> chosen);
// The mark a key press without modifiers stands for, if any.
std::optional<own::Mark> ownMarkOfKey(const QKeyEvent& event);

inline constexpr int OwnMarkRows = 18;

class OwnMarksView {
public:
    // `names[n]` the name cell of row n (from 1), which the row's own mark lies over; `rowRect(n)`
    // row n's place in `parent`, which the selection frame lies over.
    OwnMarksView(QWidget* parent, const std::array<QLabel*, OwnMarkRows + 1>& names, std::function<QRect(int)> rowRect);

    // The marks of the race's runners (by horse number; a runner not in it has none).
    void setMarks(const std::map<int, own::Mark>& marks);
    own::Mark markOf(int runner) const;
    // The row the keys act on; 0 for none.
    void setSelected(int row);

    QLabel* markLabel(int row) const { return m_marks[std::size_t(row)]; } // "OwnSirusi(n)"
    QFrame* selection() const { return m_selection; }                     // "OwnSelection"

private:
    std::array<QLabel*, OwnMarkRows + 1> m_marks{};
    QFrame* m_selection = nullptr;
    std::function<QRect(int)> m_rowRect;
    std::map<int, own::Mark> m_current;
};

} // namespace ts::board
