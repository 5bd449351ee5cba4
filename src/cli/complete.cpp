#include "cli/cli.h"
#include "cli/commands.h"

#include "datastore/openday.h"
#include "platform/completion.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;
using ts::completion::Kind;

namespace ts::cli {

namespace {

QStringList optionNames(const std::vector<Option>& options)
{
    QStringList names;
    for (const Option& o : options)
        names << u8(o.name);
    return names;
}

const Option* findOption(const Command& c, const QString& name)
{
    for (const std::vector<Option>* list : {&c.options, &commonOptions()})
        for (const Option& o : *list)
            if (name == u8(o.name))
                return &o;
    return nullptr;
}

// The card files of the data root the line names (--root DIR, else as every command chooses).
QStringList filedDayNames(const QStringList& words)
{
    const qsizetype at = words.indexOf(u"--root"_s);
    const QString dir = root::choose(at > 1 ? words.value(at + 1) : QString());
    if (!root::problem(dir).isEmpty() || !root::set(dir))
        return {};
    QStringList names;
    for (const QString& path : openday::filedCardFiles())
        names << QFileInfo(path).fileName();
    return names;
}

QString answerFor(const completion::Line& line)
{
    const QString cur = line.current();
    if (line.index == 1) {
        QStringList words;
        for (const Command& c : commands())
            words << u8(c.name);
        return completion::answer(Kind::Words, words + QStringList{u"--help"_s, u"--version"_s}, cur);
    }
    const Command* command = nullptr;
    for (const Command& c : commands())
        if (line.words.value(1) == u8(c.name))
            command = &c;
    if (!command)
        return completion::answer(Kind::Words);
    if (const Option* o = findOption(*command, line.previous()); o && o->value != Value::None) {
        switch (o->value) {
        case Value::Directory: return completion::answer(Kind::Directories);
        case Value::File: return completion::answer(Kind::Files);
        case Value::Choice: return completion::answer(Kind::Words, o->choices(), cur);
        case Value::None:
        case Value::Text: break;
        }
        return completion::answer(Kind::Words);
    }
    if (cur.startsWith(u'-'))
        return completion::answer(Kind::Words, optionNames(command->options) + optionNames(commonOptions()), cur);
    // The operands before this one: words that are neither an option nor an option's value.
    int before = 0;
    for (qsizetype i = 2; i < line.index; ++i) {
        const Option* o = findOption(*command, line.words.at(i));
        if (o)
            i += o->value == Value::None ? 0 : 1;
        else
            ++before;
    }
    switch (command->operands) {
    case Operands::None: break;
    case Operands::Archives: return completion::answer(Kind::Archives);
    case Operands::Files: return completion::answer(Kind::Files);
    case Operands::DayAndRace:
        if (before == 0)
            return completion::answer(Kind::Words, filedDayNames(line.words), cur);
        if (before == 1) {
            QStringList races{u"all"_s};
            for (int r = 1; r <= 12; ++r)
                races << QString::number(r);
            return completion::answer(Kind::Words, races, cur);
        }
        break;
    }
    return completion::answer(Kind::Words);
}

} // namespace

int completeCommand(const QStringList& args)
{
    const completion::Line line = completion::line(args);
    if (line.index < 0) {
        err(u"usage: turfscan-cli --complete INDEX WORD..."_s);
        return ExitUsage;
    }
    // Written as it is: a day name is no control text, and the shell reads the lines back.
    const QByteArray text = answerFor(line).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return ExitOk;
}

} // namespace ts::cli
