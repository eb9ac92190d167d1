#pragma once

#include "MirrorJournal.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <memory>

class PersistentContainer;
class MirrorWorker;

// Mirrors a container's store through a sync folder that a file-sync engine carries between
// machines (see MirrorFormat for the files). Every save logs its changes in the store itself, in
// the save's transaction; a worker thread with its own connection exports them after each save and
// imports the other machines' changes at start, when the folder changes, and every 60 seconds.
// Imported rows reach the view context through mergeChangesFromStore, so live lists follow them.
// Progress is announced as mirror events (set-up, import, export). GUI thread only.
class StoreMirror : public QObject {
    Q_OBJECT
public:
    static constexpr int periodicImportMs = 60'000;

    // Journals the container's saves from now on; mirrors nothing until a folder is set.
    StoreMirror(PersistentContainer& container, QString device, QObject* parent = nullptr);
    ~StoreMirror() override;

    const QString& device() const { return m_device; }
    // "" stops mirroring; the store keeps logging its changes for a folder chosen later.
    void setFolder(const QString& path);
    const QString& folder() const { return m_folder; }

    void requestImport();
    void requestExport();

    // The periodic pass's interval (tests shorten it) and when this device's log is compacted (see
    // MirrorWorker::Compaction).
    void setPeriodicInterval(int milliseconds);
    void setCompaction(int afterSegments, int atMostSegments);
    // Changes an import applies per transaction at most (see MirrorJournal::Pacing).
    void setImportTransactionChanges(int changes);

    // This machine's device id, kept in the settings (made on first use).
    static QString deviceIdFromSettings();

Q_SIGNALS:
    // A pass of the worker ended (tests wait for it).
    void passFinished(int type, bool succeeded);

private:
    void watch(const QStringList& paths);
    void mergeSome();

    PersistentContainer& m_container;
    QString m_device;
    QString m_folder;
    QThread m_thread;
    MirrorWorker* m_worker = nullptr;
    QFileSystemWatcher m_watcher;
    QTimer m_periodic;
    QTimer m_changeDelay;
    QList<StoreRowChange> m_unmerged; // imported rows not yet in the view context
};
