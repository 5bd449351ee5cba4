#include "analysis/ui/board.h"

namespace ts::board {
void show() {}
}
