// The installer's reading of "INSTALL.INI": the input is the script on the disk. Its Environ
// section is read and its values taken as the directory dialog takes them; then the Install
// section is expanded into the installation directory and run line by line until the run ends,
// the lines going to a stand-in command library and the disk changes to a prompt that answers by
// the label.
#include "fuzzsupport.h"

#include "directory.h"
#include "messages.h"
#include "script.h"

#include <QFileInfo>

using namespace ts::installer;

namespace {

struct Dirs {
    QString disk, target;
};

const Dirs& dirs()
{
    static const Dirs d = [] {
        Dirs d{ts::fuzz::scratch() + u"disk/", ts::fuzz::scratch() + u"target/"};
        TS_FUZZ_CHECK(QDir().mkpath(d.disk) && QDir().mkpath(d.target));
        setMessageHandler([](const Message& m, QWidget*) { TS_FUZZ_CHECK(!m.text.isEmpty()); });
        return d;
    }();
    return d;
}

bool answer(const QByteArray& appName, const QByteArray& label, const QByteArray& proofPath)
{
    (void)appName;
    TS_FUZZ_CHECK(!label.isEmpty() && !proofPath.isEmpty());
    TS_FUZZ_CHECK(!label.contains(' ') && !proofPath.contains(' ') && !label.endsWith('\n'));
    return label.size() % 2 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Dirs& d = dirs();
    const QByteArrayView script(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString scriptPath = d.disk + u"INSTALL.INI";
    const QString copyPath = d.target + QLatin1String(ScriptName);
    ts::fuzz::write(scriptPath, script);
    QFile::remove(copyPath);

    InstallContext context;
    context.sourceDir = d.disk;
    context.windowsDir = QStringLiteral("/win/");
    context.systemDir = QStringLiteral("/sys/");
    QString why;
    TS_FUZZ_CHECK(context.commandLibrary.load(QStringLiteral(TS_FUZZ_ASHELL_DIR), &why));

    if (readEnvironSettings(context)) {
        // The directory dialog shows InitDir and FreeSize; the free-space test scans FreeSize.
        TS_FUZZ_CHECK(context.appName.size() <= 255 && context.freeSize.size() <= 255);
        if (const std::optional<QString> dir = resolveInstallDir(context.installDir, d.target))
            TS_FUZZ_CHECK(dir->startsWith(u'/') && dir->endsWith(u'/'));
        scanLong(context.freeSize);
    }
    // The run goes on into the directory the user chose.
    context.installDir = d.target;

    CommandOutcome outcome = runNextCommand(context, answer);
    if (outcome == CommandOutcome::Continue) {
        TS_FUZZ_CHECK(!context.expansionDue && context.copy);
        // Every call runs a piece of at least one byte of the copy, so the run ends within its size.
        const qint64 bound = QFileInfo(copyPath).size() + 1;
        for (qint64 calls = 0; outcome == CommandOutcome::Continue; ++calls) {
            TS_FUZZ_CHECK(calls <= bound);
            outcome = runNextCommand(context, answer);
        }
    }
    TS_FUZZ_CHECK(context.finished == (outcome == CommandOutcome::Finished));
    TS_FUZZ_CHECK(ts::fuzz::read(scriptPath) == script); // the script on the disk stays as it was
    return 0;
}
