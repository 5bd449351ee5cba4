// installer-shots DIR: the installer's three dialogs as PNG files, filled as a run fills them.
#include "dialogs.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

using namespace ts::installer;

// Shows each dialog without running it, so nothing waits for a user. The exit code is 2 for wrong
// usage and 1 when the folder or a picture could not be written.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argv, so "-platform offscreen DIR"
    // still counts as one argument.
    if (argc != 2) {
        std::fputs("usage: installer-shots DIR\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    const QString appName = QString::fromUtf8("ターフスキャン");
    WaitDialog wait(nullptr);
    SetupDialog setup(appName, QStringLiteral("~/turfscan"), QStringLiteral("2450"), nullptr);
    ChangeDialog change(appName, QString::fromUtf8("ディスク２"), QStringLiteral("../disk2/DISK2"), nullptr);
    int failures = 0;
    for (QDialog* d : {static_cast<QDialog*>(&wait), static_cast<QDialog*>(&setup), static_cast<QDialog*>(&change)}) {
        d->show();
        // Lets the pending show and layout events run before the picture is taken.
        QApplication::processEvents();
        // The object names become the file names, so they must differ between the dialogs.
        const QString path = dir.filePath(d->objectName() + u".png");
        if (!d->grab().save(path))
            ++failures;
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
