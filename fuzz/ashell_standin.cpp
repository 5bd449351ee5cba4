// A stand-in for the command library in the installer's fuzz target: the lines of a fuzzed script
// must not copy, unpack or create anything on this machine. It checks what the installer hands it
// and answers as the library may: "quit..." ends the run quietly (2), "fail..." fails with an
// error text that fills the whole buffer without an end, anything else is done (0).
#include "ashell/ashell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

extern "C" int ASHELL(const char* command, char* error, int size)
{
    // The installer reads a line of the copy into 256 bytes: at most 255 and the end.
    if (!command || !error || size != ts::installer::CommandErrorSize
        || std::strlen(command) >= std::size_t(ts::installer::CommandErrorSize)) {
        std::fprintf(stderr, "ASHELL called with a command of %zu bytes, buffer of %d\n",
                     command ? std::strlen(command) : 0, size);
        std::abort();
    }
    if (strncasecmp(command, "quit", 4) == 0)
        return ts::installer::CommandEndQuietly;
    if (strncasecmp(command, "fail", 4) == 0) {
        std::memset(error, 'x', std::size_t(size));
        return ts::installer::CommandFailed;
    }
    return ts::installer::CommandDone;
}
