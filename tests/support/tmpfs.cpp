#include "support/tmpfs.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ts::test {

Tmpfs::Tmpfs(const char* size)
{
    const QByteArray options = QByteArray("size=") + size + ",mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

Tmpfs::~Tmpfs()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void Tmpfs::fill(const QString& name)
{
    const int fd = ::open(QFile::encodeName(path() + u'/' + name).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last bytes of a page that is not whole.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void Tmpfs::unfill(const QString& name) { QFile::remove(path() + u'/' + name); }

} // namespace ts::test
