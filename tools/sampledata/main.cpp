// sampledata --out DIR [--seed N]: writes the demo data root. A folder that holds anything but a
// previous demo root is left alone, so user data is never deleted.
#include "support/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace ts::fixture;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sampledata"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a demo data root: filed race days with results, "
                                                    "archives waiting in lzh/, reference files."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder of the data root."), QStringLiteral("DIR"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the simulated season (default %1).")
                                                              .arg(DefaultSeed),
                                  QStringLiteral("N"), QString::number(DefaultSeed));
    parser.addOption(out);
    parser.addOption(seed);
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(out)) {
        err << "sampledata: --out DIR is required\n";
        return 2;
    }
    bool seedOk = false;
    const quint32 seedValue = parser.value(seed).toUInt(&seedOk);
    if (!seedOk) {
        err << "sampledata: --seed needs a whole number, not \"" << parser.value(seed) << "\"\n";
        return 2;
    }

    QDir dir(parser.value(out));
    const QString path = QFileInfo(dir.path()).absoluteFilePath();
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir()) {
        err << "sampledata: " << path << " is not a folder\n";
        return 1;
    }
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFileInfo::exists(dir.filePath(QString::fromUtf8(DemoMarker)))) {
            err << "sampledata: " << path << " is not empty and is no demo data root (no "
                << DemoMarker << "); nothing was written\n";
            return 1;
        }
        if (!dir.removeRecursively()) {
            err << "sampledata: cannot clear the old demo data root " << path << "\n";
            return 1;
        }
    }
    QString error;
    if (!writeDemoRoot(path, seedValue, &error)) {
        err << "sampledata: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << "sampledata: demo data root written to " << path << " (seed " << seedValue << ")\n";
    return 0;
}
