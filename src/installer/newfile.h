#pragma once
// A file written under a temporary name beside its target and renamed into place only once all of
// it is on disk: a failed write leaves no half-written file, and a link or a second name already
// at the target is replaced or kept, never written through. Shared by the installer and its
// command library only.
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

    enum class Commit { Placed, TargetExists, Failed };
    // TargetExists only when an existing target is kept.
    Commit commit(QString* why);

private:
    QString m_target;
    Existing m_existing;
    QTemporaryFile m_temp;
};

} // namespace ts::installer
