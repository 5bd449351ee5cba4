// Renders every registered window on a fresh demo data root to PNG files.
#include "tools/shots/shots.h"

#include "platform/datatree.h"
#include "platform/ui/fonts.h"
#include "platform/ui/language.h"
#include "platform/ui/messages.h"
#include "shell/ui/windowflow.h"
#include "model/demodata.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace ts::shots {
// Built on the first call, because the Register objects in the shot files add to it from static
// constructors, whose order across source files the language leaves open. A plain global could
// still be unconstructed then.
std::vector<Shot>& registry()
{
    static std::vector<Shot> shots;
    return shots;
}

namespace {
shell::WindowFlow* current = nullptr;
}
// Valid only while a shot is being made; a call at registration would dereference null.
shell::WindowFlow& flow() { return *current; }
} // namespace ts::shots

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ts::ui::installFontSubstitutions();
    ts::ui::useJapanese(app);
    const QStringList args = app.arguments();
    const QString outDir = args.size() > 1 ? args.at(1) : QDir::currentPath() + u"/screenshots";
    const QString only = args.size() > 2 ? args.at(2) : QString();
    QDir().mkpath(outDir);

    QTemporaryDir rootDir;
    QString error;
    if (!ts::model::writeDemoRoot(rootDir.path(), ts::model::DefaultSeed, &error)) {
        std::fprintf(stderr, "demo data: %s\n", qPrintable(error));
        return 1;
    }
    ts::root::set(rootDir.path());
    // Message boxes would block an unattended run; record them instead.
    ts::ui::setMessageHandler([](const ts::ui::Message& m) {
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
        return true;
    });

    int saved = 0;
    for (const auto& shot : ts::shots::registry()) {
        if (!only.isEmpty() && !shot.name.startsWith(only))
            continue;
        ts::shell::WindowFlow flow;
        ts::shots::current = &flow;
        QWidget* w = shot.make();
        if (!w) {
            std::fprintf(stderr, "%s: not shown\n", qPrintable(shot.name));
            continue;
        }
        QTest::qWait(50);
        const QString file = outDir + u'/' + shot.name + u".png";
        w->grab().save(file);
        // With TS_SHOTS_SCREEN set (under a real X server: xvfb-run -s "-screen 0 1366x768x24"), the
        // whole screen as well, to see where the windows open beside each other.
        if (!qEnvironmentVariableIsEmpty("TS_SHOTS_SCREEN") && w->screen())
            w->screen()->grabWindow(0).save(outDir + u'/' + shot.name + u"-screen.png");
        std::printf("%s\n", qPrintable(file));
        ++saved;
        for (QWidget* top : QApplication::topLevelWidgets())
            top->close();
        QApplication::processEvents();
        ts::shots::current = nullptr;
    }
    std::printf("%d screenshots in %s\n", saved, qPrintable(outDir));
    return 0;
}
