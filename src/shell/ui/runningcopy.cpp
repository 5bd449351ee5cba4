#include "shell/ui/runningcopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts::shell {

namespace {
// How long a later copy waits for the running one: it may be between taking the lock and listening.
constexpr int HandOverMs = 10000;
const QByteArray Taken = "ok\n";

// A folder only this user can enter: owned by them and of mode 0700 (made so, with `tighten`).
bool isPrivate(const QString& dir, bool tighten)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(dir);
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || (tighten && ::chmod(path.constData(), 0700) == 0);
}

// The folder of the lock and the socket: the runtime folder when it is the user's alone, else
// "turfscan-run" in the user's cache folder, made 0700. Never a folder another user could hold
// (a shared /tmp/runtime-NAME), nor the root of the file system when none is to be had: empty then.
QString privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute() && isPrivate(runtime, false))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QFileInfo(cache).isAbsolute())
        return {};
    const QString dir = cache + u"/turfscan-run";
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return isPrivate(dir, true) ? dir : QString();
}
} // namespace

QString RunningCopy::socketPath(const QString& rootDir)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QFileInfo(rootDir).canonicalFilePath().toUtf8());
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QByteArray::number(qulonglong(::getuid())));
    const QString dir = privateFolder();
    if (dir.isEmpty())
        return {};
    return dir + u"/turfscan-" + QString::fromLatin1(hash.result().toHex().left(16)) + u".socket";
}

RunningCopy::RunningCopy(const QString& rootDir) : m_socket(socketPath(rootDir)) {}

RunningCopy::~RunningCopy()
{
    if (m_server)
        m_server->close(); // removes the socket file while the lock is still held
    if (m_lock >= 0)
        ::close(m_lock);
}

RunningCopy::Role RunningCopy::start(const QString& archive)
{
    if (m_socket.isEmpty()) {
        m_error = u"自分だけが使えるフォルダ (XDG_RUNTIME_DIR、またはキャッシュのフォルダ) がありません"_s;
        return Role::Failed;
    }
    QString lockPath = m_socket;
    lockPath.replace(lockPath.size() - 6, 6, u"lock"_s);
    m_lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        m_error = u"%1 を開けません: %2"_s.arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return Role::Failed;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) == 0)
        return listen() ? Role::First : Role::Failed;
    if (errno != EWOULDBLOCK) {
        m_error = u"%1 をロックできません: %2"_s.arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return Role::Failed;
    }
    ::close(m_lock);
    m_lock = -1;
    return handOver(archive) ? Role::Handed : Role::Failed;
}

bool RunningCopy::listen()
{
    // The lock is ours: a socket file left there is a killed copy's.
    QLocalServer::removeServer(m_socket);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socket)) {
        m_error = u"%1 で待ち受けられません: %2"_s.arg(m_socket, m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const QString archive = QString::fromUtf8(QByteArray::fromPercentEncoding(peer->readLine().chopped(1)));
                peer->write(Taken);
                peer->flush();
                peer->disconnectFromServer();
                Q_EMIT handedOver(archive);
            });
        }
    });
    return true;
}

bool RunningCopy::handOver(const QString& archive)
{
    const QDeadlineTimer deadline(HandOverMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(m_socket);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        if (deadline.hasExpired()) {
            m_error = u"データフォルダで動いているターフスキャンに接続できません (%1)"_s.arg(socket.errorString());
            return false;
        }
        QThread::msleep(50);
    }
    // Percent-encoded, so that a line end in a file name cannot end the line.
    socket.write(archive.toUtf8().toPercentEncoding() + '\n');
    QByteArray reply;
    while (!reply.endsWith('\n') && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
        reply += socket.readAll();
    if (reply != Taken) {
        m_error = u"データフォルダで動いているターフスキャンが応答しません"_s;
        return false;
    }
    return true;
}

} // namespace ts::shell
