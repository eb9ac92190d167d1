#pragma once

#include "MirrorEvent.h"
#include "SyncFolder.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QThreadPool>

#include <atomic>

class QNetworkInformation;

// What the sync monitor listens to. Each signal may be emitted from any thread; the monitor hops
// to its own thread before it writes anything.
class SyncMonitorInputs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts reporting the network path with pathUpdated (the first report may come at once).
    virtual void startPathMonitor() = 0;
    // Asks for the account status once; the answer comes as accountStatusReceived or
    // accountStatusFailed.
    virtual void requestAccountStatus() = 0;

Q_SIGNALS:
    void mirrorEventPosted(const MirrorEvent& event);
    void pathUpdated(bool satisfied);
    void accountChanged();
    void accountStatusReceived(AccountStatus status);
    void accountStatusFailed(const MirrorError& error);
};
Q_DECLARE_METATYPE(AccountStatus)

// The desktop's inputs: the mirror's event centre, QNetworkInformation reachability (nothing is
// reported until a backend knows the reachability) and the sync folder, probed off the GUI thread.
// An account change is a change of the chosen folder, the folder vanishing or coming back (an
// unmounted drive), a mirroring pass that failed, and a set-up that succeeded (the mirror retries
// set-up every minute while the folder is away, so this catches what a watcher cannot see).
class DesktopSyncInputs : public SyncMonitorInputs {
    Q_OBJECT
public:
    explicit DesktopSyncInputs(QObject* parent = nullptr);

    void startPathMonitor() override;
    void requestAccountStatus() override;

private:
    void reportReachability();
    void noticeEvent(const MirrorEvent& event);
    void watchFolder();
    void checkPresence();

    QFileSystemWatcher m_watcher; // the folder and the folders on the way to it
    std::atomic<int> m_present{-1}; // whether the folder was last seen: -1 unknown, 0 or 1
    QThreadPool m_probes; // waits for a running probe when destroyed
};
