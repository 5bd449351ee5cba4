#pragma once
// Helpers of the installer's tests: distribution disks in temporary folders, scripts written in
// CP932 with CR LF, and a record of the messages given.
#include "codepage.h"
#include "context.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace ts::installer::test {

// Writes `bytes` to `path`, creating its folder.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A script given as UTF-8 text with "\n" line ends, as it lies on a disk: CP932 with CR LF.
inline QByteArray script(const char* utf8)
{
    QByteArray bytes = toCp932(QString::fromUtf8(utf8));
    return bytes.replace("\n", "\r\n");
}

inline QString iconName(Icon icon)
{
    switch (icon) {
    case Icon::Stop: return QStringLiteral("stop");
    case Icon::Information: return QStringLiteral("info");
    case Icon::Question: return QStringLiteral("question");
    }
    return {};
}

// Records every message as "icon: text" for as long as it lives.
class MessageLog {
public:
    explicit MessageLog(QStringList* log = nullptr) : m_log(log ? log : &m_own)
    {
        setMessageHandler([this](const Message& m, QWidget*) { m_log->append(iconName(m.icon) + u": " + m.text); });
    }
    ~MessageLog() { setMessageHandler({}); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    const QStringList& entries() const { return *m_log; }

private:
    QStringList m_own;
    QStringList* m_log;
};

// A disk and an installation directory in one temporary folder, with a context as start-up leaves
// it (the command library loaded, the directories set).
class Setup {
public:
    Setup()
    {
        disk = m_dir.path() + QStringLiteral("/disk/");
        target = m_dir.path() + QStringLiteral("/target/");
        QDir().mkpath(disk);
        QDir().mkpath(target);
        context.sourceDir = disk;
        context.installDir = target;
        context.windowsDir = QStringLiteral("/win/");
        context.systemDir = QStringLiteral("/sys/");
        QString why;
        if (!context.commandLibrary.load(QStringLiteral(TS_INSTALLER_BIN_DIR), &why))
            qWarning("command library: %s", qPrintable(why));
    }
    bool writeScript(const char* utf8) { return writeFile(disk + QStringLiteral("INSTALL.INI"), script(utf8)); }
    QString path() const { return m_dir.path() + u'/'; }

    QString disk;
    QString target;
    InstallContext context;

private:
    QTemporaryDir m_dir;
};

} // namespace ts::installer::test
