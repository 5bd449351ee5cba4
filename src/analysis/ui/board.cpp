/*
 * Keeps one board for the whole program, building and connecting another only when the guarded
 * pointer finds the previous one destroyed.
 */
#include "analysis/ui/board.h"

#include "analysis/ui/backtestwindow.h"
#include "analysis/ui/form14.h"

#include <QPointer>

namespace ts::board {

void show()
{
    static QPointer<Form14> board;
    if (!board) {
        board = new Form14;
        QObject::connect(board, &Form14::backtestRequested, [] { backtest::BacktestWindow::showWindow(); });
    }
    board->show();
    board->raise();
    board->activateWindow();
}

} // namespace ts::board
