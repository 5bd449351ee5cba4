#pragma once
// turfscan-cli: the readers, filing and prediction of the program without windows.
#include <QStringList>

namespace ts::cli {

// Exit codes shared by every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// Takes "--root DIR" out of `args`, sets the data root (working directory) and returns true; on a
// missing root or lzh folder prints the message and returns false.
bool takeRoot(QStringList& args);
// Takes a bare flag such as "--json" out of `args`.
bool takeFlag(QStringList& args, const QString& flag);
// Takes "--name VALUE"; empty when absent. Sets *missingValue when the option ends the line.
QString takeOption(QStringList& args, const QString& name, bool* missingValue = nullptr);
// Takes "--help" and "-h" out of `args`; true when either was there.
bool wantsHelp(QStringList& args);

// Columns a text takes in a terminal: half-width forms and ASCII one, everything else two.
int columns(const QString& s);
QString padRight(const QString& s, int width);
QString padLeft(const QString& s, int width);

void out(const QString& text); // UTF-8 to stdout, with a line end
void err(const QString& text); // UTF-8 to stderr, with a line end

int importCommand(QStringList args);
int raceCommand(QStringList args);
int daysCommand(QStringList args);
int backtestCommand(QStringList args);
int initCommand(QStringList args);

} // namespace ts::cli
