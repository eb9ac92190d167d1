#include "SyncMonitorInputs.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInformation>

DesktopSyncInputs::DesktopSyncInputs(QObject* parent) : SyncMonitorInputs(parent) {
    connect(&MirrorEventCenter::shared(), &MirrorEventCenter::eventChanged, this,
            &DesktopSyncInputs::noticeEvent, Qt::DirectConnection);
    connect(&SyncFolder::shared(), &SyncFolder::pathChanged, this, [this] {
        m_present = -1;
        watchFolder();
        Q_EMIT accountChanged();
    });
    // Any change near the folder, including the probe's own file: only a change of presence counts.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DesktopSyncInputs::checkPresence);
    watchFolder();
}

// Called on the thread that posts the event.
void DesktopSyncInputs::noticeEvent(const MirrorEvent& event) {
    Q_EMIT mirrorEventPosted(event);
    if (event.endDate && (!event.succeeded || event.type == MirrorEvent::setup))
        Q_EMIT accountChanged();
}

void DesktopSyncInputs::watchFolder() {
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    const QString path = SyncFolder::shared().path();
    if (path.isEmpty())
        return;
    // The folder shows its unmounting; the folders on the way to it show it (or a drive holding
    // it) moved, removed or made again.
    QStringList paths;
    for (QString dir = path;; dir = QFileInfo(dir).path()) {
        if (QFileInfo(dir).isDir())
            paths << dir;
        if (QDir(dir).isRoot())
            break;
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void DesktopSyncInputs::checkPresence() {
    const QString path = SyncFolder::shared().path();
    // A stat may block on a network share: off the GUI thread.
    m_probes.start([this, path] {
        const int present = QFileInfo(path).isDir() ? 1 : 0;
        if (m_present.exchange(present) == present)
            return;
        QMetaObject::invokeMethod(this, &DesktopSyncInputs::watchFolder, Qt::QueuedConnection);
        Q_EMIT accountChanged();
    });
}

void DesktopSyncInputs::startPathMonitor() {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return; // no backend: the path stays unknown
    QNetworkInformation* information = QNetworkInformation::instance();
    connect(information, &QNetworkInformation::reachabilityChanged, this, &DesktopSyncInputs::reportReachability);
    reportReachability();
}

void DesktopSyncInputs::reportReachability() {
    const QNetworkInformation* information = QNetworkInformation::instance();
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return; // not a report
    case QNetworkInformation::Reachability::Disconnected:
        Q_EMIT pathUpdated(false);
        return;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        // A file-sync engine carries the folder over a local network too.
        Q_EMIT pathUpdated(true);
        return;
    }
}

void DesktopSyncInputs::requestAccountStatus() {
    const QString path = SyncFolder::shared().path();
    m_probes.start([this, path] {
        m_present = QFileInfo(path).isDir() ? 1 : 0;
        Q_EMIT accountStatusReceived(SyncFolder::probe(path));
    });
}
