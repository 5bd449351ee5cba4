#include "cli/cli.h"
#include "cli/commands.h"

#include "datastore/era.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace ts::cli {

bool takeFlag(QStringList& args, const QString& flag) { return args.removeAll(flag) > 0; }

bool wantsHelp(QStringList& args)
{
    const bool a = takeFlag(args, u"--help"_s);
    const bool b = takeFlag(args, u"-h"_s);
    return a || b;
}

bool takeFormat(QStringList& args, const QString& command, bool* json, bool* csv, csv::Style* style)
{
    *json = takeFlag(args, u"--json"_s);
    *csv = takeFlag(args, u"--csv"_s);
    const bool excel = style && takeFlag(args, u"--excel"_s);
    if (style)
        *style = excel ? csv::Style::Spreadsheet : csv::Style::Exact;
    if (int(*json) + int(*csv) + int(excel) > 1) {
        err(command + (style ? u": --json, --csv and --excel exclude each other"_s : u": --json and --csv exclude each other"_s));
        return false;
    }
    *csv = *csv || excel;
    return true;
}

QString takeOption(QStringList& args, const QString& name, bool* missingValue)
{
    if (missingValue)
        *missingValue = false;
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return {};
    if (i + 1 >= args.size()) {
        args.removeAt(i);
        if (missingValue)
            *missingValue = true;
        return {};
    }
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool takeDate(QStringList& args, const QString& command, const QString& name, std::optional<int>* key)
{
    bool missing = false;
    const QString value = takeOption(args, name, &missing);
    if (missing) {
        err(command + u": " + name + u" needs a date YYMMDD or YYYYMMDD");
        return false;
    }
    if (value.isNull())
        return true;
    *key = era::dateKey(value);
    if (!*key) {
        err(command + u": " + name + u" needs a date YYMMDD or YYYYMMDD such as 960921 or 20200105, not " + value);
        return false;
    }
    return true;
}

bool takeRoot(QStringList& args)
{
    bool missing = false;
    const QString dir = root::choose(takeOption(args, u"--root"_s, &missing));
    if (missing) {
        err(u"--root needs a directory"_s);
        return false;
    }
    for (const QString& a : args) {
        if (a.startsWith(u'-') && a.size() > 1) {
            err(QCoreApplication::arguments().value(1) + u": unknown option " + a);
            return false;
        }
    }
    const QString problem = root::problem(dir);
    if (!problem.isEmpty()) {
        err(problem);
        return false;
    }
    return root::set(dir);
}

WriterLock lockWriter(const QString& what, bool noWait)
{
    WriterLock lock = noWait ? lockDataRoot(what) : lockDataRoot(what, [] { err(u8(WaitingForWriterText)); });
    if (!lock.held())
        err(lockRefusal(lock));
    return lock;
}

void printUnreadable(const QString& command, const QStringList& unreadable)
{
    for (const QString& path : unreadable)
        err(command + u": " + path + u" を読めません");
    if (!unreadable.isEmpty())
        err(u"%1: 読めないフォルダ・ファイル %2件"_s.arg(command).arg(unreadable.size()));
}

const std::vector<Option>& commonOptions()
{
    static const std::vector<Option> options{{"--root", Value::Directory}, {"--help"}};
    return options;
}

// A new command: its function in cli.h and its own file, and one entry here listing every option
// its --help names (tst_cli checks the two agree).
const std::vector<Command>& commands()
{
    static const std::vector<Command> table{
        {"import", importCommand,
         "import [--root DIR] [--delete] [--no-wait] [ARCHIVE...]\n"
         "                                               file race-data and results archives",
         {{"--delete"}, {"--no-wait"}}, Operands::Archives},
        {"days", daysCommand, "days [--root DIR] [--json]                     list the filed race days",
         {{"--json"}}},
        {"race", raceCommand,
         "race [--root DIR] DAY R|all [--json | --csv | --excel]\n"
         "                                               show race R of a filed day",
         {{"--json"}, {"--csv"}, {"--excel"}}, Operands::DayAndRace},
        {"backtest", backtestCommand,
         "backtest [--root DIR] [FILTERS] [--by KEY] [--json | --csv]\n"
         "                                               count the prediction against the results",
         {{"--from", Value::Text},
          {"--to", Value::Text},
          {"--course", Value::Choice, courseNames},
          {"--by", Value::Choice, backtestKeyNames},
          {"--split", Value::Text},
          {"--standard", Value::File},
          {"--own"},
          {"--json"},
          {"--csv"}}},
        {"init", initCommand, "init [--root DIR] [--demo]                     lay out a new data root, keeping what is there",
         {{"--demo"}}},
        {"standard-times", standardTimesCommand,
         "standard-times [--root DIR] [--from D] [--to D] [--min-races N] [--write] [--json]\n"
         "                                               derive the standard times from the filed results",
         {{"--from", Value::Text},
          {"--to", Value::Text},
          {"--min-races", Value::Text},
          {"--write"},
          {"--no-wait"},
          {"--json"}}},
        {"export-csv", exportCsvCommand,
         "export-csv [--root DIR] [--from D] [--to D] [--excel] --out DIR\n"
         "                                               write the filed days as CSV",
         {{"--from", Value::Text}, {"--to", Value::Text}, {"--excel"}, {"--out", Value::Directory}}},
        {"import-csv", importCsvCommand,
         "import-csv [--root DIR] [--skip-bad-rows] [--no-wait] [--json] [--map MAP] FILE...\n"
         "                                               import race results and cards from CSV files",
         {{"--skip-bad-rows"}, {"--no-wait"}, {"--json"}, {"--map", Value::File}}, Operands::Files},
        {"own", ownCommand, "own export|import FILE [--root DIR]            back up or bring in the own marks, notes and bets"},
        {"bets", betsCommand,
         "bets [--root DIR] [--from D] [--to D] [--by KEY] [--json | --csv | --excel]\n"
         "                                               the ledger of the bets recorded, settled",
         {{"--from", Value::Text},
          {"--to", Value::Text},
          {"--course", Value::Choice, courseNames},
          {"--ticket", Value::Choice, ticketNames},
          {"--mark", Value::Choice, ownMarkNames},
          {"--by", Value::Choice, ledgerKeyNames},
          {"--json"},
          {"--csv"},
          {"--excel"}}},
        {"stats", statsCommand,
         "stats [--root DIR] [FILTERS] --by KEY[,KEY] [--where KEY=VALUE]... [--json | --csv]\n"
         "                                               every runner's results by jockey, frame, interval, ...",
         {{"--from", Value::Text},
          {"--to", Value::Text},
          {"--course", Value::Choice, courseNames},
          {"--by", Value::Choice, statsKeyNames},
          {"--where", Value::Text},
          {"--min-runners", Value::Text},
          {"--split", Value::Text},
          {"--sort", Value::Choice, statsSortNames},
          {"--json"},
          {"--csv"}}},
    };
    return table;
}

namespace {

// To stdout when asked for, to stderr after a mistake.
void usage(void (*print)(const QString&))
{
    print(u"turfscan-cli COMMAND [OPTIONS]\n\nCommands:"_s);
    for (const Command& c : commands())
        print(u"  " + u8(c.summary));
    print(u"\nThe data root is --root DIR, else $TURFSCAN_ROOT, else ~/turfscan.\n"
          "turfscan-cli COMMAND --help explains a command."_s);
}

int run(QStringList args)
{
    if (args.isEmpty()) {
        usage(err);
        return ExitUsage;
    }
    if (args.first() == u"--help" || args.first() == u"-h") {
        usage(out);
        return ExitOk;
    }
    if (args.first() == u"--complete")
        return completeCommand(args.mid(1));
    if (args.first() == u"--version") {
        out(u"turfscan-cli " + install::version());
        return ExitOk;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands())
        if (name == u8(c.name))
            return c.run(args);
    err(u"unknown command: " + name);
    usage(err);
    return ExitUsage;
}

} // namespace
} // namespace ts::cli

int main(int argc, char** argv)
{
    ts::cli::guardStandardStreams();
    QCoreApplication app(argc, argv);
    // The arguments as bytes: a path that is not UTF-8 still names its file (fs::decodeName).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << ts::fs::decodeName(argv[i]);
    const int code = ts::cli::run(args);
    // Output that did not arrive is a failure, also of a command that did its work.
    if (!ts::cli::finishOutput() && code == ts::cli::ExitOk)
        return ts::cli::ExitFailed;
    return code;
}
