#include "SyncMonitorInputs.h"

#include <QNetworkInformation>

DesktopSyncInputs::DesktopSyncInputs(QObject* parent) : SyncMonitorInputs(parent) {
    connect(&MirrorEventCenter::shared(), &MirrorEventCenter::eventChanged, this,
            &SyncMonitorInputs::mirrorEventPosted, Qt::DirectConnection);
    connect(&SyncFolder::shared(), &SyncFolder::pathChanged, this, &SyncMonitorInputs::accountChanged);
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
    m_probes.start([this, path] { Q_EMIT accountStatusReceived(SyncFolder::probe(path)); });
}
