#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SyncMonitor;

// What the sync row shows, following the monitor: the import state's text and date and the
// summary's symbol; and the sync folder with what may be done with it. The monitor is
// SyncMonitor::shared() unless one is given, and it is first read when the row is made.
class CloudSyncCellVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY syncChanged)
    // "" when the state has no date.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY syncChanged)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY syncChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY folderChanged)
    Q_PROPERTY(QString folderDescription READ folderDescription NOTIFY folderChanged)
    // False while the environment decides the folder.
    Q_PROPERTY(bool canChooseFolder READ canChooseFolder CONSTANT)
    Q_PROPERTY(bool canForgetFolder READ canForgetFolder NOTIFY folderChanged)
public:
    explicit CloudSyncCellVM(QObject* parent = nullptr);
    explicit CloudSyncCellVM(SyncMonitor& monitor, QObject* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QString symbolName() const;
    QString folderPath() const;
    QString folderDescription() const;
    bool canChooseFolder() const;
    bool canForgetFolder() const;

    // A local folder from the folder dialog; anything else is ignored.
    Q_INVOKABLE void chooseFolder(const QUrl& folder);
    Q_INVOKABLE void forgetFolder();
    // Where the folder dialog opens: the chosen folder, else the home folder.
    Q_INVOKABLE QUrl dialogFolder() const;

Q_SIGNALS:
    void syncChanged();
    void folderChanged();

private:
    SyncMonitor& m_monitor;
};
