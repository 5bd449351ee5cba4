#pragma once
// One running copy of the windowed program per user and data root. The first copy holds a lock in
// the user's runtime folder and listens on a local socket beside it, both named for the user and
// the root; a later copy finds the lock taken, hands its archive over the socket and ends. The lock
// goes with its process, so a killed copy's socket file stops no later start: it is removed.
#include <QObject>
#include <QString>

class QLocalServer;

namespace ts::shell {

class RunningCopy : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,  // this is the running copy now, listening for later ones
        Handed, // another copy runs on the root and has taken the archive
        Failed, // error() says why
    };

    // `rootDir`: the data root, an existing folder.
    explicit RunningCopy(const QString& rootDir);
    ~RunningCopy() override;
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // Becomes the running copy, or hands `archive` (absolute; empty for none) to the one there is.
    Role start(const QString& archive);
    QString error() const { return m_error; }

    // The socket of the root's running copy: "turfscan-HASH.socket" in the user's runtime folder
    // (else a private folder in the cache folder), HASH of the canonical root path and the user's
    // id; empty when the user has no private folder. The lock file is the same with ".lock".
    static QString socketPath(const QString& rootDir);

Q_SIGNALS:
    // A later copy was started, with `archive` (empty: none).
    void handedOver(const QString& archive);

private:
    bool listen();
    bool handOver(const QString& archive);

    QString m_socket;
    QString m_error;
    int m_lock = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace ts::shell
