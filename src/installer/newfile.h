#pragma once
// A file written under a temporary name beside its target and renamed into place only once all of
// it is on disk: a failed write leaves no half-written file, and a link or a second name already
// at the target is replaced or kept, never written through. Shared by the installer and its
// command library only.
#include <QByteArrayView>
#include <QString>
#include <QTemporaryFile>

namespace ts::installer {

class NewFile {
public:
    enum class Existing { Keep, Replace };
    NewFile(const QString& target, Existing existing);

    QTemporaryFile& file() { return m_temp; }
    // Readable as any new file is (a temporary file is the owner's alone).
    bool open() { return m_temp.open() && setMode(0666); }
    // `mode` less the umask, as a file created with it gets.
    bool setMode(unsigned mode);
    // Writes straight to the file, so that a failure, a disk that fills up halfway through too,
    // comes with the system's reason in *why.
    bool writeAt(qint64 offset, QByteArrayView data, QString* why);
    bool append(QByteArrayView data, QString* why) { return writeAt(m_end, data, why); }

    enum class Commit { Placed, TargetExists, Failed };
    // TargetExists only when an existing target is kept.
    Commit commit(QString* why);

private:
    QString m_target;
    Existing m_existing;
    QTemporaryFile m_temp;
    qint64 m_end = 0; // past the last byte written
};

} // namespace ts::installer
