#pragma once
// The installer's record of one run: directories, the script's settings, the command library and
// how far the run has come.
#include "commandlibrary.h"
#include "textfile.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ts::installer {

struct InstallContext {
    CommandLibrary commandLibrary;
    QString windowsDir;  // per-user settings directory, ending in "/"
    QString systemDir;   // per-user shared-files directory, ending in "/"
    QByteArray appName;  // the script's AppName, CP932
    QByteArray freeSize; // the script's FreeSize, kilobytes as text
    QString sourceDir;   // the installer's own directory, ending in "/"
    QString installDir;  // InitDir, then the chosen directory ending in "/"
    QString savedDir;    // the working directory at start, restored at exit
    bool expansionDue = true;
    bool finished = false;
    std::unique_ptr<TextReader> copy; // the expanded script while its lines run
};

} // namespace ts::installer
