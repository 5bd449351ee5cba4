#include "model/lhaarchive.h"

#include "model/writers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ts::model {

namespace {
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

bool makeLhaArchive(const QString& archivePath, const std::vector<Member>& members, const QDateTime& stamp,
                    QString* error)
{
    if (members.empty())
        return fail(error, QStringLiteral("no members for %1").arg(archivePath));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(error, QStringLiteral("cannot create a scratch folder"));
    QStringList names;
    for (const Member& m : members) {
        const QString path = scratch.filePath(m.name);
        if (m.name.contains(u'/') || !writeBytes(path, m.bytes))
            return fail(error, QStringLiteral("cannot write member %1").arg(m.name));
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(stamp, QFileDevice::FileModificationTime))
            return fail(error, QStringLiteral("cannot stamp member %1").arg(m.name));
        names << m.name;
    }
    const QString target = QFileInfo(archivePath).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return fail(error, QStringLiteral("cannot create the folder of %1").arg(target));
    // `lha a` adds to an archive that exists: start from none.
    QFile::remove(target);

    QProcess lha;
    lha.setWorkingDirectory(scratch.path());
    lha.setProcessChannelMode(QProcess::MergedChannels);
    // jlha by its own name when it is there, so the `lha` alternative may point at a reader only.
    const QString jlha = QStandardPaths::findExecutable(QStringLiteral("jlha"));
    lha.start(jlha.isEmpty() ? QStringLiteral("lha") : jlha, QStringList{QStringLiteral("aq"), target} + names);
    if (!lha.waitForStarted())
        return fail(error, QStringLiteral("cannot run lha: %1").arg(lha.errorString()));
    lha.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(lha.readAll());
    if (lha.exitStatus() != QProcess::NormalExit || lha.exitCode() != 0 || !QFileInfo(target).isFile())
        return fail(error, QStringLiteral("lha a %1 failed: %2").arg(target, output.trimmed()));
    return true;
}

} // namespace ts::model
