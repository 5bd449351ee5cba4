#pragma once
// Where the program finds the files it ships with, always relative to its own executable: in the
// build tree the archive module lies beside the programs, an installed tree keeps it in a private
// library folder, and the files a new data root starts with lie in the shared-data folder.
#include <QString>

namespace ts::install {

// The program's version, as --version prints it.
QString version();
// The archive module to load: $TURFSCAN_LHA_MODULE_DIR when set (tests point it at a folder),
// else the first of the executable's folder and the private library folder that holds it.
QString lhaModulePath();
// The folder of the help file, the standard-time file and the jockey and trainer files.
QString dataDir();
// The demo data root's days, results and archives: "demo" in dataDir().
QString demoDir();

} // namespace ts::install
