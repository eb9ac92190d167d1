#pragma once

#include <QDomDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

// One Syncthing instance for a test, with its own home, that talks to nothing beyond 127.0.0.1:
// no discovery, relays, NAT traversal, STUN, usage or crash reports, upgrade checks; it listens,
// serves its GUI and its API on 127.0.0.1 only. Stopped by its destructor at the latest.
class LoopbackSyncthing {
public:
    explicit LoopbackSyncthing(QString home);
    ~LoopbackSyncthing();
    LoopbackSyncthing(const LoopbackSyncthing&) = delete;
    LoopbackSyncthing& operator=(const LoopbackSyncthing&) = delete;

    // The syncthing program on PATH; "" when it is not installed.
    static QString executable();

    // `syncthing generate`: keys and a default configuration, nothing started.
    bool generate(QString* error);
    const QString& deviceId() const { return m_deviceId; }

    // Rewrites the configuration for loopback only, sharing `folder` as `folderId` with one peer.
    bool configure(const QString& folderId, const QString& folder, quint16 listenPort, quint16 guiPort,
                   const QString& peerId, quint16 peerPort, QString* error);
    // What in the configuration on disk could let traffic leave this machine; empty when nothing.
    QStringList loopbackProblems() const;

    // Starts the instance; false (with the log's tail) when it exits or fails to listen within 20 s.
    bool start(QString* error);
    // SIGTERM, then SIGKILL after 10 s; waits for the end.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Every socket of every process started with this home that is not between 127.0.0.1 addresses;
    // `seen` counts their network sockets of any address.
    QStringList nonLoopbackSockets(int* seen) const;
    // Process ids of processes whose command line names this home (none once stopped).
    QList<qint64> processes() const;
    // Log lines about discovery, relays, NAT, STUN, reports or upgrades.
    QStringList outwardLogLines();
    QString log();

    // Free ports on 127.0.0.1, distinct from each other.
    static QList<quint16> freePorts(int count);

private:
    QString configPath() const;

    QString m_home;
    QString m_deviceId;
    quint16 m_listenPort = 0;
    QProcess m_process;
    QByteArray m_log;
};
