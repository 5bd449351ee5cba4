#pragma once
// The runner board, shown once a race day is open.
namespace ts::board {

// Shows the runner board on the open data set (files 1, 2, 3, 5, 6 and 11).
void show();

} // namespace ts::board
