#include "datastore/ui/selection.h"

namespace ts::selection {
void start(QWidget*) {}
}
