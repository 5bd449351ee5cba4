#include "cli/cli.h"

namespace ts::cli {
int raceCommand(QStringList) { err(QStringLiteral("race: not built yet")); return ExitFailed; }
int daysCommand(QStringList) { err(QStringLiteral("days: not built yet")); return ExitFailed; }
}
