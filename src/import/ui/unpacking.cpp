#include "import/ui/unpacking.h"

namespace ts::unpacking {
void showRaceData(QWidget*) {}
void showResults(QWidget*) {}
}
