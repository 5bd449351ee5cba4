#include "analysis/ui/details.h"

// Stand-in until the window is built.
namespace ts::details {
void showPastRun(const RaceView&, int, int) {}
}
