#pragma once

#include "ObjectModel.h"
#include "SaveTurns.h"
#include "SqliteDatabase.h"
#include "StoreError.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DeferredIndexer;
class ManagedObject;
class WalCheckpointer;
class WalSyncer;

// One SQLite store file for an object model: one table per entity (named after it), one column
// per attribute plus the row key "pk". Opened in WAL mode with synchronous=FULL, so a save that
// has returned survives a crash or power loss (one that left the sync to a worker: once told so). A
// file it cannot read is left exactly as it was.
// Once the log has grown past a threshold, a save hands the checkpoint to a worker thread with
// its own connection (a quick run of saves that outpaces it copies the last few frames itself);
// the worker is finished before the store's connection closes.
//
// Where the model defers its index work, the store's connection defers it too (its saves only
// queue it, in their own transaction) and a worker with its own connection does it soon after,
// off the saving thread; work left by an earlier run is done after load.
class PersistentStore {
public:
    PersistentStore(const ObjectModel& model, QString path);
    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // Opens the file and brings its schema to the model's version in one transaction. On failure
    // the connection is closed again and nothing in the file has changed.
    std::optional<StoreError> load();
    bool isLoaded() const { return m_db.isOpen(); }
    const QString& path() const { return m_path; }

    using RowHandler = std::function<void(qint64 primaryKey, QList<QVariant>&& values)>;
    // Every row of the entity in the order of `sort`, ties newest row first. Values as objects hold them.
    std::optional<StoreError> fetch(const EntityDescription& entity, const QList<SortDescriptor>& sort,
                                    const RowHandler& onRow);

    // The row of the entity with that key, if there is one.
    std::optional<StoreError> fetch(const EntityDescription& entity, qint64 primaryKey, const RowHandler& onRow);

    // Called on a worker's thread once a save's changes are on the disk, or with the error that kept
    // them from it.
    using OnDisk = std::function<void(std::optional<StoreError>)>;
    // Writes all changes in one transaction; on success newKeys holds the row key of each insert, in
    // order. On failure the transaction is rolled back and the file is as before. Without `onDisk`
    // the commit waits for the disk; with it, the commit leaves the sync to a worker, which calls
    // `onDisk` after it (only when the commit succeeded).
    std::optional<StoreError> save(const QList<const ManagedObject*>& inserted,
                                   const QList<const ManagedObject*>& updated,
                                   const QList<const ManagedObject*>& deleted, QList<qint64>& newKeys,
                                   OnDisk onDisk = {});

    // Runs inside every save's transaction, after its rows are written; a failure rolls the whole save back. The mirror keeps its change log this way.
    using SaveJournal = std::function<SqlStatus(SqliteDatabase& db, const QList<const ManagedObject*>& inserted,
                                                const QList<const ManagedObject*>& updated,
                                                const QList<const ManagedObject*>& deleted)>;
    void setSaveJournal(SaveJournal journal) { m_journal = std::move(journal); }
    // The store's own connection, for set-up on the GUI thread; null while not loaded.
    SqliteDatabase* database() { return isLoaded() ? &m_db : nullptr; }

    // Waits until every save that left its sync to the worker is on the disk and has been told so.
    void finishSyncs();

    // Another connection deferred index work (an import): the worker does it soon.
    void requestIndexing();
    // The worker of the deferred index work; null unless loaded with a model that defers it.
    DeferredIndexer* indexer() { return m_indexer.get(); }
    // Where each save announces itself while it writes, for writers on other connections to give way.
    std::shared_ptr<SaveTurns> saveTurns() const { return m_saveTurns; }

private:
    struct EntitySql {
        QByteArray insert;
        QByteArray remove;
        QByteArray select; // without ORDER BY
    };

    std::optional<StoreError> upgradeSchema(int storedVersion);
    void startDeferredIndexing();
    bool schemaIsCurrent(int storedVersion, SqlStatus& status);
    SqlStatus createOrCompleteTable(const EntityDescription& entity);
    QVariantList storedValues(const ManagedObject& object) const;
    std::optional<StoreError> select(const EntityDescription& entity, const QByteArray& rest,
                                     const QVariantList& values, const RowHandler& onRow);
    StoreError failure(StoreError::Code code, const QString& description, const SqlStatus& status) const;

    const ObjectModel& m_model;
    QString m_path;
    SqliteDatabase m_db;
    std::unique_ptr<WalCheckpointer> m_checkpointer; // only while loaded
    std::unique_ptr<WalSyncer> m_syncer;             // only while loaded
    std::unique_ptr<DeferredIndexer> m_indexer;      // only while loaded
    QHash<const EntityDescription*, EntitySql> m_sql;
    SaveJournal m_journal;
    std::shared_ptr<SaveTurns> m_saveTurns = std::make_shared<SaveTurns>();
};
