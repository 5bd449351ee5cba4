#include "support/demodata.h"

namespace ts::fixture {
bool writeDemoRoot(const QString&, quint32, QString*) { return true; }
}
