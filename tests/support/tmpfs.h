#pragma once
// A small file system of its own for a test that fills a disk: a tmpfs mounted over a temporary
// folder, unmounted when the object goes. Mounting needs the right to (root in the test machine);
// a test skips where mounted() is false.
#include <QString>
#include <QTemporaryDir>

namespace ts::test {

class Tmpfs {
public:
    explicit Tmpfs(const char* size = "256k");
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Fills what is left with one file (named `name` in the mount), so the next write fails with ENOSPC.
    void fill(const QString& name = QStringLiteral("filler"));
    // Removes the filler again.
    void unfill(const QString& name = QStringLiteral("filler"));

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace ts::test
