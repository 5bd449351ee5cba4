#include "cli/cli.h"

#include "platform/datatree.h"
#include "platform/installdirs.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace ts::cli {

bool takeFlag(QStringList& args, const QString& flag) { return args.removeAll(flag) > 0; }

bool wantsHelp(QStringList& args)
{
    const bool a = takeFlag(args, QStringLiteral("--help"));
    const bool b = takeFlag(args, QStringLiteral("-h"));
    return a || b;
}

int columns(const QString& s)
{
    int w = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        w += (u < 0x1100 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return w;
}

QString padRight(const QString& s, int width) { return s + QString(qMax(0, width - columns(s)), u' '); }
QString padLeft(const QString& s, int width) { return QString(qMax(0, width - columns(s)), u' ') + s; }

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

bool takeRoot(QStringList& args)
{
    bool missing = false;
    const QString dir = root::choose(takeOption(args, QStringLiteral("--root"), &missing));
    if (missing) {
        err(QStringLiteral("--root needs a directory"));
        return false;
    }
    const QString problem = root::problem(dir);
    if (!problem.isEmpty()) {
        err(problem);
        return false;
    }
    return root::set(dir);
}

void out(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, std::size_t(b.size()), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, std::size_t(b.size()), stderr);
    std::fputc('\n', stderr);
}

namespace {

struct Command {
    const char* name;
    int (*run)(QStringList);
    const char* summary;
};

const Command commands[] = {
    {"import", importCommand, "import [--root DIR] [--delete] [ARCHIVE...]   file race-data and results archives"},
    {"days", daysCommand, "days [--root DIR]                              list the filed race days"},
    {"race", raceCommand, "race [--root DIR] DAY R [--json | --csv]       show race R of a filed day"},
    {"backtest", backtestCommand, "backtest [--root DIR] [FILTERS] [--json]       count the prediction against the results"},
    {"init", initCommand, "init [--root DIR]                              lay out a new data root, keeping what is there"},
};

void usage()
{
    out(QStringLiteral("turfscan-cli COMMAND [OPTIONS]\n\nCommands:"));
    for (const Command& c : commands)
        out(u"  " + QString::fromUtf8(c.summary));
    out(QStringLiteral("\nThe data root is --root DIR, else $TURFSCAN_ROOT, else ~/turfscan.\n"
                       "turfscan-cli COMMAND --help explains a command."));
}

} // namespace
} // namespace ts::cli

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h") {
        ts::cli::usage();
        return args.isEmpty() ? ts::cli::ExitUsage : ts::cli::ExitOk;
    }
    if (args.first() == u"--version") {
        ts::cli::out(u"turfscan-cli " + ts::install::version());
        return ts::cli::ExitOk;
    }
    const QString name = args.takeFirst();
    for (const auto& c : ts::cli::commands)
        if (name == QString::fromUtf8(c.name))
            return c.run(args);
    ts::cli::err(u"unknown command: " + name);
    ts::cli::usage();
    return ts::cli::ExitUsage;
}
