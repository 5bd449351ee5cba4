#include "analysis/ui/details.h"

// Stand-in until the window is built.
namespace ts::details {
void showPerson(const RaceView&, int, bool) {}
}
