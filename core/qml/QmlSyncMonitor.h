#pragma once

#include "QmlSingleton.h"
#include "SyncMonitor.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The sync monitor and its values for QML, typed so that every lookup is checked:
//     SymbolImage { name: SyncMonitor.shared.summaryStatus.symbolName }
//     Text { text: Qt.formatDateTime(SyncMonitor.shared.importState.ended) }
struct QmlSyncStateForeign {
    Q_GADGET
    QML_FOREIGN(SyncState)
    QML_VALUE_TYPE(syncState)
};

struct QmlSyncSummaryStatusForeign {
    Q_GADGET
    QML_FOREIGN(SyncSummaryStatus)
    QML_VALUE_TYPE(syncSummaryStatus)
};

struct QmlSyncMonitorForeign {
    Q_GADGET
    QML_FOREIGN(SyncMonitor)
    QML_ANONYMOUS
};

// `SyncMonitor.shared` as in C++: the one monitor, made at the first read.
class QmlSyncMonitor : public QObject, public QmlSingleton<QmlSyncMonitor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(SyncMonitor)
    QML_SINGLETON
    Q_PROPERTY(SyncMonitor* shared READ shared CONSTANT)
public:
    SyncMonitor* shared() const { return &SyncMonitor::shared(); }

private:
    friend class QmlSingleton<QmlSyncMonitor>;
    explicit QmlSyncMonitor(QObject* parent = nullptr) : QObject(parent) {}
};

// The sync folder for the settings screen's sync row: the desktop's counterpart of signing in to
// the cloud account. "Choose Folder…" opens a folder dialog and hands its choice to chooseFolder.
class QmlSyncFolder : public QObject, public QmlSingleton<QmlSyncFolder> {
    Q_OBJECT
    QML_NAMED_ELEMENT(SyncFolder)
    QML_SINGLETON
    Q_PROPERTY(QString path READ path NOTIFY pathChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY pathChanged)
    // True while $PENMORIA_SYNC_DIR decides the folder: a choice then changes nothing.
    Q_PROPERTY(bool isSetByEnvironment READ isSetByEnvironment CONSTANT)
public:
    QString path() const { return SyncFolder::shared().path(); }
    QUrl url() const { return path().isEmpty() ? QUrl() : QUrl::fromLocalFile(path()); }
    bool isSetByEnvironment() const { return SyncFolder::shared().isSetByEnvironment(); }

    // A local folder URL from the folder dialog; any other URL is ignored.
    Q_INVOKABLE void chooseFolder(const QUrl& folder) {
        if (folder.isLocalFile())
            SyncFolder::shared().setPath(folder.toLocalFile());
    }
    Q_INVOKABLE void forgetFolder() { SyncFolder::shared().setPath(QString()); }

Q_SIGNALS:
    void pathChanged();

private:
    friend class QmlSingleton<QmlSyncFolder>;
    explicit QmlSyncFolder(QObject* parent = nullptr) : QObject(parent) {
        connect(&SyncFolder::shared(), &SyncFolder::pathChanged, this, &QmlSyncFolder::pathChanged);
    }
};
