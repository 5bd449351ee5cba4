// install: sets the product up from the distribution disks, driven by "INSTALL.INI" beside it.
#include "icon.h"
#include "installer.h"
#include "messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

// This is the text that helpText() places above the option list, and it also states the contract
// of the exit codes: main() returns 2 itself for a wrong command line and 1 when the installer
// cannot start.
const char Description[] =
    "Installs the product from the distribution disk that holds this program: it reads the\n"
    "script INSTALL.INI beside it, asks for the installation directory, checks the free space\n"
    "and runs the script's commands, asking for further disks where the script says so.\n"
    "\n"
    "With --target DIR nothing is asked: DIR is the installation directory (a relative DIR is\n"
    "taken from the current directory), every message is printed instead of shown, and a disk\n"
    "change succeeds only when the next disk is already in place. The exit code is 0 when the\n"
    "whole script ran, 1 when the installation stopped, 2 for a wrong command line.";

// Searches the raw arguments, because the kind of application object must be chosen before the
// parser can run on one. Both "--target DIR" and "--target=DIR" are found, while a longer word
// such as "--targets" is not.
bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], name) == 0 || QByteArray(argv[i]).startsWith(QByteArray(name).append('=')))
            return true;
    return false;
}

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char** argv)
{
    // A scripted run needs no display, nor does the help.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool windowless = !display || hasArgument(argc, argv, "--target") || hasArgument(argc, argv, "--help")
        || hasArgument(argc, argv, "-h") || hasArgument(argc, argv, "--version") || hasArgument(argc, argv, "-v");
    // A QApplication cannot start without a display, so a run that shows nothing gets the plain
    // QCoreApplication. From here on widgets may be used only when `windowless` is false.
    std::unique_ptr<QCoreApplication> app = windowless ? std::make_unique<QCoreApplication>(argc, argv)
                                                       : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("install"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TS_PROJECT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption target(QStringLiteral("target"), QStringLiteral("Install into DIR without dialogs."),
                                    QStringLiteral("DIR"));
    parser.addOption(target);
    // parse() only reports, where process() would print and exit by itself with another code. A
    // stray positional argument is no error to the parser and leaves errorText() empty, hence the
    // text supplied here.
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        print(stderr, (parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText())
                          + QStringLiteral("\n\n") + parser.helpText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }

    // Without a display the object above is a QCoreApplication, which cannot carry dialogs, so the
    // run ends before an installer exists.
    if (!parser.isSet(target) && !display) {
        print(stderr, QStringLiteral("install: no display to show the dialogs on; use install --target DIR\n"));
        return 2;
    }

    ts::installer::Installer::Options options;
    options.sourceDir = QCoreApplication::applicationDirPath();
    options.libraryDir = QCoreApplication::applicationDirPath();
    if (parser.isSet(target)) {
        // The path is made absolute at once, so a later change of the current directory cannot
        // move it: "out" given in /home/u becomes /home/u/out.
        options.target = QFileInfo(parser.value(target)).absoluteFilePath();
        // Set before the installer is built, so that messages given during start() are printed as
        // well.
        ts::installer::setMessageHandler([](const ts::installer::Message& m, QWidget*) { ts::installer::printMessage(m); });
    } else {
        QApplication::setWindowIcon(ts::installer::programIcon());
    }

    // Declared after the application object and therefore destroyed before it.
    ts::installer::Installer installer(std::move(options));
    if (!installer.start())
        return 1;
    // exit() acts only on a running event loop; the code it is given becomes the result of exec()
    // and so of the process.
    QObject::connect(&installer, &ts::installer::Installer::ended, app.get(), [](int code) { QCoreApplication::exit(code); });
    return app->exec();
}
