#pragma once
// The installation script "INSTALL.INI" beside the installer: its Environ section, the expansion
// of its Install section into the working copy "install.ini" in the installation directory, and
// the running of that copy one line at a time.
#include "context.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace ts::installer {

enum class CommandOutcome { Continue, Finished, Stop };

// Asks for the disk that holds the proof file: true once it is there, false when the user gave up.
using DiskPrompt = std::function<bool(const QByteArray& appName, const QByteArray& label, const QByteArray& proofPath)>;

inline constexpr char ScriptName[] = "install.ini";

// The script in `dir`, whatever the letter case of its name on disk.
QString scriptPath(const QString& dir);

// Reads AppName, InitDir and FreeSize; false, storing nothing, when one is missing or "Default".
bool readEnvironSettings(InstallContext& context);

// Replaces the directory words %WIN%, %SYSTEM% and %SETUP% of one line; none when the result
// would not fit a line of 1023 bytes.
std::optional<QByteArray> expandDirectoryWords(const InstallContext& context, const QByteArray& line);

// Writes the Install section, expanded, to installDir + "install.ini".
bool expandInstallSection(const InstallContext& context);

// The first call expands the script and opens the copy; every later call runs one line of it.
// The message an outcome calls for has been given when it returns.
CommandOutcome runNextCommand(InstallContext& context, const DiskPrompt& changeDisk);

} // namespace ts::installer
