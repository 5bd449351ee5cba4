#include "cli/cli.h"

namespace ts::cli {
int importCommand(QStringList) { err(QStringLiteral("import: not built yet")); return ExitFailed; }
}
