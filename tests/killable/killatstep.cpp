// Linked into a copy of turfscan-cli for the kill test: before its main runs, a fault hook counts
// the file-system steps and kills the process at the one TS_KILL_AT_STEP names (1-based), so a test
// reaches each state of a run whatever the machine's load. With TS_KILL_AT_STEP=0 nothing is
// killed and the count is written to stderr at exit as "steps N".
#include "platform/datatree.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int& taken()
{
    static int n = 0;
    return n;
}

const bool installed = [] {
    const QByteArray at = qgetenv("TS_KILL_AT_STEP");
    if (at.isNull())
        return false;
    const int step = at.toInt();
    ts::fs::setFaultHook([step](ts::fs::Step, const QString&) {
        if (++taken() == step)
            ::kill(::getpid(), SIGKILL);
        return 0;
    });
    if (step == 0)
        std::atexit([] { std::fprintf(stderr, "steps %d\n", taken()); });
    return true;
}();

} // namespace
