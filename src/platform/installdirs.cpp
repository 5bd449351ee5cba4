/*
 * Joins the executable's folder with relative folders fixed at build time; a QCoreApplication must
 * exist first.
 */
#include "platform/installdirs.h"

#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ts::install {

namespace {
QString fromExecutable(const char* relative)
{
    // cleanPath folds "..": /opt/bin with ../lib gives /opt/lib.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + u8(relative));
}
} // namespace

QString version() { return u8(TS_VERSION); }

QString lhaModulePath()
{
    const QString name = u8(TS_LHA_MODULE_NAME);
    const QString forced = qEnvironmentVariable("TURFSCAN_LHA_MODULE_DIR");
    // Returned without checking that the module is there.
    if (!forced.isEmpty())
        return forced + u'/' + name;
    const QString beside = QCoreApplication::applicationDirPath();
    const QString installed = fromExecutable(TS_MODULE_DIR_FROM_BIN);
    // The test looks for "lib" + name + ".so", but the path returned carries neither prefix nor
    // suffix.
    for (const QString& dir : {beside, installed})
        if (QFileInfo::exists(dir + u"/lib" + name + u".so"))
            return dir + u'/' + name;
    return beside + u'/' + name; // the load then names what is missing
}

QString dataDir() { return fromExecutable(TS_DATA_DIR_FROM_BIN); }

QString demoDir() { return dataDir() + u"/demo"; }

} // namespace ts::install
