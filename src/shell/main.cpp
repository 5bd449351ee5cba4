// turfscan: the windowed program. Checks the data root (offering to lay out a missing one), makes it
// the working directory and starts the window flow; an archive named on the command line is taken in.
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"
#include "platform/ui/appicon.h"
#include "platform/ui/fonts.h"
#include "platform/ui/language.h"
#include "platform/ui/messages.h"
#include "platform/completion.h"
#include "shell/ui/launch.h"
#include "shell/ui/runningcopy.h"
#include "shell/ui/windowflow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char* const Description =
    "ターフスキャン Ver.1.5: race-day analysis and prediction for JRA racing.\n"
    "\n"
    "The data root holds lzh/ (downloaded archives, put there by you), 開催場/ and 成績/\n"
    "(the filed race days and results, created at start), Kishu.ini and Chou.ini (the paths\n"
    "of the jockey and trainer files), 基準Ｔ.yes (standard times) and ﾀｰﾌｽｷｬﾝ.hlp (help).\n"
    "It is --root DIR, else $TURFSCAN_ROOT, else ~/turfscan. When it or its lzh/ folder is\n"
    "missing, the program offers to lay it out (as turfscan-cli init does). The program runs\n"
    "in the data root as its working directory.\n"
    "\n"
    "ARCHIVE (9*.lzh race data, s*.lzh results) is copied into lzh/, never over a file there,\n"
    "and the unpacking window of its kind opens with it selected.\n"
    "\n"
    "One copy of the program runs per user and data root: started again on the same root, it\n"
    "hands ARCHIVE to the running copy, which comes to the front, and ends.";

void printErr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

// Without a display the windowed application cannot start, but --help and the data-root check
// should still answer on the terminal.
bool displayAvailable(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0)
            return true;
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// On stderr, and in a message box when there is a screen to show it on.
int fail(const QString& message, bool gui)
{
    printErr(message);
    if (gui)
        ts::ui::warn(nullptr, message);
    return 1;
}

// The options of the command line, for the parser and for completion.
struct Options {
    QCommandLineOption help, version, root;
};

Options addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(ts::u8(Description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption root(u"root"_s, u"Use DIR as the data root."_s, u"DIR"_s);
    parser.addOption(root);
    parser.addPositionalArgument(u"ARCHIVE"_s, u"An archive to copy into lzh/ and unpack."_s, u"[ARCHIVE]"_s);
    return {help, version, root};
}

// `turfscan --complete INDEX WORD...`, for the bash completion: long options, a folder after
// --root, archives otherwise.
int complete(const QStringList& args)
{
    using ts::completion::Kind;
    const ts::completion::Line line = ts::completion::line(args);
    if (line.index < 0)
        return 2;
    QCommandLineParser parser;
    const Options o = addOptions(parser);
    QStringList words{u"--help-all"_s}; // the parser's own, beside --help
    for (const QCommandLineOption& option : {o.help, o.version, o.root})
        for (const QString& name : option.names())
            if (name.size() > 1)
                words << u"--" + name;
    QString text;
    if (line.previous() == u"--root")
        text = ts::completion::answer(Kind::Directories);
    else if (line.current().startsWith(u'-'))
        text = ts::completion::answer(Kind::Words, words, line.current());
    else
        text = ts::completion::answer(Kind::Archives);
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--complete") == 0) {
        QCoreApplication app(argc, argv);
        return complete(app.arguments().mid(2));
    }
    const bool gui = displayAvailable(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (gui)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(u"turfscan"_s);
    QCoreApplication::setApplicationVersion(ts::install::version());

    QCommandLineParser parser;
    const Options options = addOptions(parser);
    const QCommandLineOption& help = options.help;
    const QCommandLineOption& version = options.version;
    const QCommandLineOption& rootOption = options.root;
    if (!parser.parse(app->arguments())) {
        printErr(parser.errorText() + u'\n' + parser.helpText());
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        std::fputs(parser.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs(QString(u"turfscan " + ts::install::version() + u'\n').toUtf8().constData(), stdout);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        printErr(u"unexpected argument: " + positional.at(1) + u'\n' + parser.helpText());
        return 2;
    }
    // Taken before the data root becomes the working directory.
    const QString archive = positional.isEmpty() ? QString() : QFileInfo(positional.constFirst()).absoluteFilePath();

    if (gui) {
        // So that a Wayland compositor matches the windows with the menu entry.
        QGuiApplication::setDesktopFileName(u"org.turfscan.TurfScan"_s);
        QApplication::setWindowIcon(ts::ui::appIcon());
        ts::ui::installFontSubstitutions();
        ts::ui::useJapanese(*app);
    }
    const QString dir = ts::root::choose(parser.value(rootOption));
    const QString problem = ts::root::problem(dir);
    if (!problem.isEmpty() && !gui)
        return fail(problem, gui);
    if (!ts::shell::offerDataRoot(dir)) {
        printErr(problem);
        return 1;
    }
    if (!ts::root::set(dir))
        return fail(u"データフォルダ %1 を作業フォルダにできません。"_s.arg(dir), gui);
    if (!gui) {
        printErr(u"turfscan needs a display (DISPLAY or WAYLAND_DISPLAY); none is set."_s);
        return 1;
    }

    ts::shell::RunningCopy copy(QDir::currentPath()); // the data root, made absolute by root::set
    switch (copy.start(archive)) {
    case ts::shell::RunningCopy::Role::Handed: return 0;
    case ts::shell::RunningCopy::Role::Failed: return fail(copy.error(), gui);
    case ts::shell::RunningCopy::Role::First: break;
    }
    ts::shell::WindowFlow flow;
    QObject::connect(&copy, &ts::shell::RunningCopy::handedOver, &flow, &ts::shell::WindowFlow::activate);
    flow.start(archive);
    return QCoreApplication::exec();
}
