#pragma once
// The command table of turfscan-cli: each command with what runs it, its line of the usage and the
// options it takes. The usage and the shell completion (--complete) are made from it, so a new
// option or command is one entry here besides its parsing in the command's own file.
#include <QStringList>

#include <vector>

namespace ts::cli {

// What follows an option.
enum class Value {
    None,      // a flag
    Directory, // a folder
    File,      // a file
    Text,      // anything; nothing to offer
    Choice,    // one of the words of Option::choices
};

struct Option {
    const char* name; // "--json"
    Value value = Value::None;
    QStringList (*choices)() = nullptr; // with Value::Choice
};

// What the words after the options are.
enum class Operands {
    None,
    Archives,   // archive files
    DayAndRace, // a filed day of the data root, then a race number or "all"
    Files,      // any files
};

struct Command {
    const char* name;
    int (*run)(QStringList);
    const char* summary; // its lines in the usage
    std::vector<Option> options; // besides those every command takes (commonOptions)
    Operands operands = Operands::None;
};

const std::vector<Command>& commands();
// --root DIR and --help.
const std::vector<Option>& commonOptions();

// `turfscan-cli --complete INDEX WORD...`: prints the words that can stand at WORD[INDEX].
int completeCommand(const QStringList& args);

} // namespace ts::cli
