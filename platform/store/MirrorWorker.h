#pragma once

#include "MirrorJournal.h"
#include "SqliteDatabase.h"

#include <QObject>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <memory>

// The mirror's file and store work, on its own thread with its own connection to the store file.
// Requests are coalesced: any number of import or export requests made while a pass runs cause one
// more pass.
class MirrorWorker : public QObject {
    Q_OBJECT
public:
    // When this device's segments are compacted into one snapshot: beyond `afterSegments` files once
    // they hold as many bytes as the last snapshot, and always beyond `atMostSegments`.
    struct Compaction {
        int afterSegments = 64;
        int atMostSegments = 1024;
    };

    // `saves`: where the store's own saves announce themselves; an import gives way to them.
    MirrorWorker(const ObjectModel& model, QString storePath, QString device, std::shared_ptr<SaveTurns> saves = {});
    ~MirrorWorker() override;

    // Each runs on the worker's thread (invoke them queued).
    void setFolder(const QString& folder);
    void requestImport();
    void requestExport();
    void setCompaction(Compaction compaction) { m_compaction = compaction; }
    // Changes an import applies per transaction at most (tests make it small).
    void setImportTransactionChanges(int changes) { m_pacing.changes = std::max(1, changes); }
    // Any thread: a running import stops after the transaction in hand, and no pass starts after it.
    void stop() { m_stopping.store(true); }

Q_SIGNALS:
    void storeChanged(const QList<StoreRowChange>& rows);
    void watchPaths(const QStringList& paths);
    void passFinished(int type, bool succeeded);

private:
    void drain();
    bool openStore(QString* error);
    bool setUp();
    void importPass();
    void exportPass();
    void compactPass();
    bool compact(const QString& ownFolder, QString* error);
    void importDevice(const QString& deviceFolder, const QString& device, QList<StoreRowChange>& rows,
                      QStringList& problems);
    void report(QStringList& problems, const QString& line);
    void post(int type, const QDateTime& started, const std::optional<QString>& error);

    const ObjectModel& m_model;
    QString m_storePath;
    MirrorJournal m_journal;
    SqliteDatabase m_db;
    QString m_folder;
    bool m_setUp = false;
    bool m_importPending = false;
    bool m_exportPending = false;
    bool m_drainQueued = false;
    bool m_compactPending = false;
    Compaction m_compaction;
    std::shared_ptr<SaveTurns> m_saves;
    MirrorJournal::Pacing m_pacing;
    std::atomic<bool> m_stopping{false};
    QSet<QString> m_reported; // console lines already printed
};
