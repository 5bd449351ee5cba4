#include "shell/ui/shell.h"

namespace ts::shell {
void start() {}
void showMainWindow() {}
void closeMainWindow() {}
void showVersion(QWidget*) {}
}
