#pragma once
// turfscan-cli: the readers, filing and prediction of the program without windows.
#include "cli/output.h"
#include "platform/csvwriter.h"
#include "platform/writerlock.h"

#include <QStringList>

#include <optional>

namespace ts::cli {

// Exit codes shared by every command.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// Takes "--root DIR" out of `args`, sets the data root (working directory) and returns true. Call it
// once the command has taken its own options: an option still left in `args` is reported as unknown
// before the data root is looked at. On that, a missing root or lzh folder, prints the message and
// returns false.
bool takeRoot(QStringList& args);
// Takes the data root's writer lock for the command `what` (lockDataRoot): waits for another writer
// with the line "別の取り込みが終わるのを待っています" on stderr, or with `noWait` refuses at once.
// When the lock is not held, the message saying why has been printed.
WriterLock lockWriter(const QString& what, bool noWait);
// On stderr, one line per folder or file of the tree that is there but could not be read, then
// their count: "COMMAND: PATH (reason) を読めません", "COMMAND: 読めないフォルダ・ファイル N件".
void printUnreadable(const QString& command, const QStringList& unreadable);
// Takes a bare flag such as "--json" out of `args`.
bool takeFlag(QStringList& args, const QString& flag);
// Takes "--name VALUE"; empty when absent. Sets *missingValue when the option ends the line.
QString takeOption(QStringList& args, const QString& name, bool* missingValue = nullptr);
// Takes "--help" and "-h" out of `args`; true when either was there.
bool wantsHelp(QStringList& args);
// Takes "--json" and "--csv" out of `args`, and "--excel" when `style` is given (the CSV for a
// spreadsheet: *csv set, *style Spreadsheet). With two of them, prints "COMMAND: --json and --csv
// exclude each other" and returns false.
bool takeFormat(QStringList& args, const QString& command, bool* json, bool* csv, csv::Style* style = nullptr);

// The racecourse names a filed day can have, and the keys of backtest --by.
QStringList courseNames();
QStringList backtestKeyNames();
// The words bets takes after --ticket, --mark and --by.
QStringList ticketNames();
QStringList ownMarkNames();
QStringList ledgerKeyNames();
// The keys of stats --by and --where, and its columns of --sort.
QStringList statsKeyNames();
QStringList statsSortNames();
// "--name DATE" (YYMMDD or YYYYMMDD) taken from `args` into *key (an era::dateKey); false, with the message
// "COMMAND: --name needs a date …" printed, when it is not a date.
bool takeDate(QStringList& args, const QString& command, const QString& name, std::optional<int>* key);

int importCommand(QStringList args);
int raceCommand(QStringList args);
int daysCommand(QStringList args);
int backtestCommand(QStringList args);
int initCommand(QStringList args);
int importCsvCommand(QStringList args);
int standardTimesCommand(QStringList args);
int exportCsvCommand(QStringList args);
int ownCommand(QStringList args);
int betsCommand(QStringList args);
int statsCommand(QStringList args);

} // namespace ts::cli
