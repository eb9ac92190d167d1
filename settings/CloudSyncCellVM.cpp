/*
 * Presents the sync monitor's state and the shared sync folder to QML. Title, subtitle and symbol
 * are read afresh from the monitor on each access, and the folder properties from
 * SyncFolder::shared(). The two connections made at construction relay the monitor's summary
 * change as syncChanged and the folder's path change as folderChanged, so QML re-reads the
 * matching properties. Choosing or forgetting a folder goes through setPath, whose pathChanged
 * returns here as folderChanged.
 */
#include "CloudSyncCellVM.h"

#include "SettingsVM.h"
#include "SyncFolder.h"
#include "SyncMonitor.h"

#include <QDir>
#include <QUrl>

CloudSyncCellVM::CloudSyncCellVM(QObject* parent) : CloudSyncCellVM(SyncMonitor::shared(), parent) {}

CloudSyncCellVM::CloudSyncCellVM(SyncMonitor& monitor, QObject* parent) : QObject(parent), m_monitor(monitor) {
    connect(&m_monitor, &SyncMonitor::summaryStatusChanged, this, &CloudSyncCellVM::syncChanged);
    connect(&SyncFolder::shared(), &SyncFolder::pathChanged, this, &CloudSyncCellVM::folderChanged);
}

QString CloudSyncCellVM::title() const {
    // Title and subtitle derive from the import state, yet they refresh only when the monitor
    // signals a summary-status change.
    return SettingsVM::syncStatusText(m_monitor.importState()).status;
}

QString CloudSyncCellVM::subtitle() const {
    return SettingsVM::syncStatusText(m_monitor.importState()).date.value_or(QString());
}

QString CloudSyncCellVM::symbolName() const {
    return m_monitor.summaryStatus().symbolName();
}

QString CloudSyncCellVM::folderPath() const {
    return SyncFolder::shared().path();
}

QString CloudSyncCellVM::folderDescription() const {
    return SettingsVM::syncFolderDescription(folderPath(), SyncFolder::shared().isSetByEnvironment());
}

bool CloudSyncCellVM::canChooseFolder() const {
    return !SyncFolder::shared().isSetByEnvironment();
}

bool CloudSyncCellVM::canForgetFolder() const {
    // Forgetting is offered only when the folder may be chosen and one is currently set.
    return canChooseFolder() && !folderPath().isEmpty();
}

void CloudSyncCellVM::chooseFolder(const QUrl& folder) {
    // A URL such as http: fails isLocalFile and is dropped. The environment check is repeated here
    // because QML can call this method regardless of canChooseFolder.
    if (canChooseFolder() && folder.isLocalFile() && !folder.toLocalFile().isEmpty())
        SyncFolder::shared().setPath(folder.toLocalFile());
}

void CloudSyncCellVM::forgetFolder() {
    if (canChooseFolder())
        SyncFolder::shared().setPath(QString());
}

QUrl CloudSyncCellVM::dialogFolder() const {
    return QUrl::fromLocalFile(folderPath().isEmpty() ? QDir::homePath() : folderPath());
}
