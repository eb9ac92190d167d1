/*
 * Opens the SQLite file behind an object model, checks or upgrades its schema, and reads and
 * writes the rows that managed objects hold. load() keeps a fixed order: open, probe the header,
 * refuse a read-only file or a newer version, set full sync and the busy wait, verify or upgrade
 * the schema in one transaction, and only then switch to WAL and start the checkpoint, sync and
 * deferred-index workers. The constructor builds each entity's insert, delete and select
 * statements once and keeps them in m_sql, keyed by the entity's address. Fetches append ORDER BY
 * or WHERE to that select. save() writes inserts, changed-attribute updates and deletes in one
 * IMMEDIATE transaction, then hands the log sync, indexing and checkpoints to the workers.
 */
#include "PersistentStore.h"

#include "DeferredIndexer.h"
#include "ManagedObject.h"
#include "WalCheckpointer.h"
#include "WalSyncer.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The fixed statements. Statements per entity are built from the compiled model at load.
namespace Sql {
const QByteArray probe = QByteArrayLiteral("SELECT count(*) FROM sqlite_master");
const QByteArray userVersion = QByteArrayLiteral("PRAGMA user_version");
const QByteArray journalModeWal = QByteArrayLiteral("PRAGMA journal_mode=WAL");
const QByteArray synchronousFull = QByteArrayLiteral("PRAGMA synchronous=FULL");
// In WAL mode: the commit writes its frames to the log without syncing it.
const QByteArray synchronousNormal = QByteArrayLiteral("PRAGMA synchronous=NORMAL");
const QByteArray begin = QByteArrayLiteral("BEGIN IMMEDIATE");
const QByteArray commit = QByteArrayLiteral("COMMIT");
const QByteArray rollback = QByteArrayLiteral("ROLLBACK");
// Returns at once, copying nothing, while another connection is checkpointing.
const QByteArray checkpointPassive = QByteArrayLiteral("PRAGMA wal_checkpoint(PASSIVE)");
const QByteArray tableExists = QByteArrayLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
const QByteArray indexExists = QByteArrayLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
const QByteArray tableColumns = QByteArrayLiteral("SELECT name FROM pragma_table_info(?)");
} // namespace Sql

// The integer primary key of every table: column 0 of each select and the object's row key;
// AUTOINCREMENT keys grow with each insert.
const QString keyColumn = QStringLiteral("pk");

// The SQLite code and message go in only when the status failed, so a failure found outside SQL
// (the read-only check passes an ok status) carries just the path.
StoreError failureAt(const QString& path, StoreError::Code code, const QString& description, const SqlStatus& status) {
    QVariantMap info{{QStringLiteral("path"), path}};
    if (!status.ok()) {
        info.insert(QStringLiteral("sqliteCode"), status.code);
        info.insert(QStringLiteral("reason"), status.message);
    }
    return StoreError(code, description, info);
}

// Frames in the log after which a save asks the worker for a checkpoint: SQLite's own default.
constexpr int checkpointFrames = 1000;
// Saves in quick succession outpace the worker: each pass leaves the frames of the saves made
// meanwhile, and only a log copied to its end is reused. Past this many frames the worker is asked
// no more, and once its last pass is over a save copies the few frames left itself.
constexpr int catchUpFrames = 2 * checkpointFrames;

// Dates are stored as INTEGER milliseconds since the epoch; UUIDs and strings are stored as TEXT.
QByteArray columnType(AttributeType type) {
    return type == AttributeType::date ? QByteArrayLiteral("INTEGER") : QByteArrayLiteral("TEXT");
}

// For entity Note and attribute created this gives Note_by_created; schemaIsCurrent looks for the
// same name that createOrCompleteTable creates.
QString indexName(const EntityDescription& entity, const QString& attribute) {
    return entity.name + QStringLiteral("_by_") + attribute;
}

// An invalid value or an invalid date becomes NULL. A UUID is written without braces, and
// 1970-01-01T00:00:01Z is written as 1000.
QVariant toStored(const QVariant& value, AttributeType type) {
    if (!value.isValid())
        return {};
    switch (type) {
    case AttributeType::uuid:
        return value.toUuid().toString(QUuid::WithoutBraces);
    case AttributeType::string:
        return value.toString();
    case AttributeType::date:
        return value.toDateTime().isValid() ? QVariant(value.toDateTime().toMSecsSinceEpoch()) : QVariant();
    }
    return {};
}

// Reads what an older or foreign writer may have left, too: a date as real or ISO text.
QVariant fromStored(const SqlRow& row, int column, AttributeType type) {
    // A NULL column reads as absent, whatever the attribute's type.
    if (row.isNull(column))
        return {};
    switch (type) {
    case AttributeType::uuid: {
        const QString text = row.text(column);
        const QUuid id = QUuid::fromString(text);
        // Text that is no UUID reads as absent; the nil UUID is a value like any other.
        if (id.isNull() && text != QUuid().toString(QUuid::WithoutBraces))
            return {};
        return QVariant::fromValue(id);
    }
    case AttributeType::string:
        return row.text(column);
    case AttributeType::date: {
        // Text is parsed as ISO with milliseconds and turned to UTC; text that does not parse
        // reads as absent.
        if (row.isText(column)) {
            const QDateTime parsed = QDateTime::fromString(row.text(column), Qt::ISODateWithMs);
            return parsed.isValid() ? QVariant(parsed.toUTC()) : QVariant();
        }
        // Integer and real columns are both read as real and truncated to whole milliseconds:
        // 1500.9 reads as 1500 ms after the epoch.
        return QDateTime::fromMSecsSinceEpoch(qint64(row.real(column)), Qt::UTC);
    }
    }
    return {};
}

// Any row returned counts as found. The status comes back through the reference, so a caller can
// tell a missing name (false, ok) from a failed query (false, failed).
bool exists(SqliteDatabase& db, const QByteArray& sql, const QString& name, SqlStatus& status) {
    bool found = false;
    status = db.run(sql, {name}, [&](const SqlRow&) { found = true; });
    return found;
}

} // namespace

// Insert columns follow attribute order, as storedValues gives its values. The select puts the key
// first, so attribute i is column i + 1, as select() reads it.
PersistentStore::PersistentStore(const ObjectModel& model, QString path) : m_model(model), m_path(std::move(path)) {
    for (const EntityDescription* entity : m_model.entities) {
        const QByteArray table = sqlIdentifier(entity->name);
        QByteArrayList columns, placeholders;
        for (const AttributeDescription& attribute : entity->attributes) {
            columns << sqlIdentifier(attribute.name);
            placeholders << QByteArrayLiteral("?");
        }
        const QByteArray key = sqlIdentifier(keyColumn);
        EntitySql sql;
        sql.insert = "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + placeholders.join(", ") + ')';
        sql.remove = "DELETE FROM " + table + " WHERE " + key + " = ?";
        sql.select = "SELECT " + (QByteArrayList{key} + columns).join(", ") + " FROM " + table;
        m_sql.insert(entity, sql);
    }
}

PersistentStore::~PersistentStore() {
    // The workers' connections close first, so the store's is the last and copies back the rest.
    m_indexer.reset();
    m_checkpointer.reset();
    m_syncer.reset();
    m_db.close();
}

StoreError PersistentStore::failure(StoreError::Code code, const QString& description, const SqlStatus& status) const {
    return failureAt(m_path, code, description, status);
}

// Each failure closes the connection before returning, so a store that fails to load is left
// without an open connection.
std::optional<StoreError> PersistentStore::load() {
    const auto fail = [this](StoreError::Code code, const QString& description, const SqlStatus& status) {
        StoreError error = failure(code, description, status);
        m_db.close();
        return error;
    };

    // Workers of an earlier load are dropped before the file is reopened; they are created again
    // only at the end of a successful load.
    m_indexer.reset();
    m_checkpointer.reset();
    m_syncer.reset();
    SqlStatus status = m_db.open(m_path);
    if (!status.ok())
        return fail(StoreError::Code::cannotOpen, QStringLiteral("The store file could not be opened."), status);

    // Reading the header first: a file that is not a database fails here, before anything is written.
    status = m_db.run(Sql::probe);
    if (!status.ok()) {
        // The low byte of an extended SQLite result code is its primary code, so extended forms of
        // NOTADB and CORRUPT are caught as well.
        const int primary = status.code & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return fail(StoreError::Code::notADatabase,
                        QStringLiteral("The store file is not a database or is damaged."), status);
        return fail(StoreError::Code::cannotOpen, QStringLiteral("The store file could not be opened."), status);
    }
    // Checked only after the probe, so an unreadable file reports its own error first.
    if (m_db.isReadOnly())
        return fail(StoreError::Code::readOnly, QStringLiteral("The store file is read-only."), status);

    int storedVersion = 0;
    status = m_db.run(Sql::userVersion, {}, [&](const SqlRow& row) { storedVersion = int(row.integer(0)); });
    if (!status.ok())
        return fail(StoreError::Code::cannotOpen, QStringLiteral("The store file could not be opened."), status);
    // Stored 5 against model 4 is refused, and the error info carries both numbers. A new file
    // reads 0, which is never newer, and so goes on to the upgrade.
    if (storedVersion > m_model.version) {
        StoreError error(StoreError::Code::incompatibleVersion,
                         QStringLiteral("The store was made by a newer version of this program."),
                         {{QStringLiteral("path"), m_path},
                          {QStringLiteral("storedVersion"), storedVersion},
                          {QStringLiteral("modelVersion"), m_model.version}});
        m_db.close();
        return error;
    }

    status = m_db.run(Sql::synchronousFull);
    // The mirror and the index worker write from their threads; a save waits for them rather than
    // failing, and goes as soon as the transaction running ends.
    m_db.pollWhileBusy(5000);
    if (!status.ok())
        return fail(StoreError::Code::cannotOpen, QStringLiteral("The store file could not be opened."), status);

    // A failed query inside the check means a damaged file; a check that fails with an ok status
    // only means an upgrade is needed.
    if (const bool current = schemaIsCurrent(storedVersion, status); !status.ok()) {
        return fail(StoreError::Code::notADatabase, QStringLiteral("The store file is not a database or is damaged."),
                    status);
    } else if (!current) {
        if (auto error = upgradeSchema(storedVersion)) {
            m_db.close();
            return error;
        }
    }
    // Switched only once the schema is good, so that a store that fails to load keeps every byte.
    status = m_db.run(Sql::journalModeWal);
    // With automatic checkpoints off, copying the log back is left to the checkpoint worker and to
    // save's catch-up.
    if (status.ok())
        status = m_db.stopAutomaticCheckpoints();
    if (!status.ok())
        return fail(StoreError::Code::cannotOpen, QStringLiteral("The store file could not be opened."), status);
    // Workers exist only once WAL is on; the syncer watches the "<path>-wal" log file.
    m_checkpointer = std::make_unique<WalCheckpointer>(m_path);
    m_syncer = std::make_unique<WalSyncer>(m_path + QStringLiteral("-wal"));
    startDeferredIndexing();
    return std::nullopt;
}

// Does nothing before a load, or after a load that failed before the syncer was made.
void PersistentStore::finishSyncs() {
    if (m_syncer)
        m_syncer->finish();
}

// Does nothing for a model without deferred work. The set-up statements stop at the first failure.
void PersistentStore::startDeferredIndexing() {
    const ObjectModel::DeferredIndexing& work = m_model.deferredIndexing;
    if (work.isEmpty())
        return;
    SqlStatus status;
    for (const QByteArray& statement : work.setUp) {
        if (status.ok())
            status = m_db.run(statement);
    }
    // Without its set-up the connection indexes inside its own saves, as before; the worker still
    // does what other connections defer.
    m_db.setIndexingDeferred(status.ok());
    // The indexer is made even when set-up failed, since other connections may still defer work to
    // it.
    m_indexer = std::make_unique<DeferredIndexer>(m_path, work);
    m_indexer->request(); // whatever an earlier run left
}

void PersistentStore::requestIndexing() {
    if (m_indexer)
        m_indexer->request();
}

// Current only when the stored version matches, every model table exists with every model column,
// and every default-sort index exists; extra columns do not count against it. An empty column list
// means the table is missing.
bool PersistentStore::schemaIsCurrent(int storedVersion, SqlStatus& status) {
    if (storedVersion != m_model.version)
        return false;
    for (const EntityDescription* entity : m_model.entities) {
        QStringList present;
        status = m_db.run(Sql::tableColumns, {entity->name}, [&](const SqlRow& row) { present << row.text(0); });
        if (!status.ok() || present.isEmpty())
            return false;
        for (const AttributeDescription& attribute : entity->attributes) {
            if (!present.contains(attribute.name))
                return false;
        }
        for (const SortDescriptor& sort : entity->defaultSort) {
            if (!exists(m_db, Sql::indexExists, indexName(*entity, sort.key), status))
                return false;
        }
    }
    return true;
}

// Creates a missing table with the key and every attribute, or adds the columns an existing table
// lacks; existing columns are never changed or removed. Indexes use IF NOT EXISTS, and the first
// failing status is returned.
SqlStatus PersistentStore::createOrCompleteTable(const EntityDescription& entity) {
    const QByteArray table = sqlIdentifier(entity.name);
    SqlStatus status;
    if (!exists(m_db, Sql::tableExists, entity.name, status)) {
        if (!status.ok())
            return status;
        QByteArrayList columns{sqlIdentifier(keyColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT"};
        for (const AttributeDescription& attribute : entity.attributes)
            columns << sqlIdentifier(attribute.name) + ' ' + columnType(attribute.type);
        status = m_db.run("CREATE TABLE " + table + " (" + columns.join(", ") + ')');
    } else {
        QStringList present;
        status = m_db.run(Sql::tableColumns, {entity.name}, [&](const SqlRow& row) { present << row.text(0); });
        for (const AttributeDescription& attribute : entity.attributes) {
            if (status.ok() && !present.contains(attribute.name))
                status = m_db.run("ALTER TABLE " + table + " ADD COLUMN " + sqlIdentifier(attribute.name) + ' ' +
                                  columnType(attribute.type));
        }
    }
    for (const SortDescriptor& sort : entity.defaultSort) {
        if (status.ok())
            status = m_db.run("CREATE INDEX IF NOT EXISTS " + sqlIdentifier(indexName(entity, sort.key)) + " ON " +
                              table + " (" + sqlIdentifier(sort.key) + ')');
    }
    return status;
}

// Everything from BEGIN to user_version runs in one transaction, so a failure rolls back and
// leaves the file as it was.
std::optional<StoreError> PersistentStore::upgradeSchema(int storedVersion) {
    SqlStatus status = m_db.run(Sql::begin);
    bool hasModelTables = false;
    // Any model table present marks an older program's file; the loop stops querying once a status
    // fails.
    for (const EntityDescription* entity : m_model.entities) {
        if (status.ok())
            hasModelTables = hasModelTables || exists(m_db, Sql::tableExists, entity->name, status);
    }
    // Sorted by fromVersion; the stable sort keeps the model's order for steps of equal version.
    QList<MigrationStep> steps = m_model.migrations;
    std::stable_sort(steps.begin(), steps.end(),
                     [](const MigrationStep& a, const MigrationStep& b) { return a.fromVersion < b.fromVersion; });
    const auto runSteps = [&](bool afterTables) {
        for (const MigrationStep& step : std::as_const(steps)) {
            // Only steps with fromVersion in [stored, model) run. Stored 2 with model 4 runs the
            // steps from 2 and 3; a new file reads 0 and so runs every afterTables step below 4.
            if (step.afterTables != afterTables || step.fromVersion < storedVersion ||
                step.fromVersion >= m_model.version)
                continue;
            // Renamed only when the table is there, so a new file or a repeated upgrade skips the
            // rename.
            if (status.ok() && !step.setAside.isEmpty() && exists(m_db, Sql::tableExists, step.setAside, status))
                status = m_db.run("ALTER TABLE " + sqlIdentifier(step.setAside) + " RENAME TO " +
                                  sqlIdentifier(step.setAside + QStringLiteral("_retired")));
            for (const QByteArray& statement : step.statements) {
                if (status.ok())
                    status = m_db.run(statement);
            }
        }
    };
    // The steps change data that an older program wrote; a new file has none.
    if (hasModelTables)
        runSteps(false);
    for (const EntityDescription* entity : m_model.entities) {
        if (status.ok())
            status = createOrCompleteTable(*entity);
    }
    // Not guarded by hasModelTables: steps that build on the tables also run on a new file.
    runSteps(true);
    // A pragma takes no bound value; the version is the compiled model's own number.
    if (status.ok())
        status = m_db.run("PRAGMA user_version = " + QByteArray::number(m_model.version));
    if (status.ok())
        status = m_db.run(Sql::commit);
    if (status.ok())
        return std::nullopt;
    // A failure can leave no transaction open (BEGIN itself failing), so rollback runs only when
    // one is.
    if (m_db.inTransaction())
        m_db.run(Sql::rollback);
    StoreError error = failure(StoreError::Code::migrationFailed,
                               QStringLiteral("The store could not be upgraded to the current schema."), status);
    return error;
}

// An unknown sort key fails before any SQL is built. The key in descending order comes last, so
// ties come out newest first: [created ascending] orders by created ASC, then by the key DESC.
std::optional<StoreError> PersistentStore::fetch(const EntityDescription& entity, const QList<SortDescriptor>& sort,
                                                 const RowHandler& onRow) {
    QByteArrayList order;
    for (const SortDescriptor& descriptor : sort) {
        if (entity.attributeIndex(descriptor.key) < 0)
            return StoreError(StoreError::Code::fetchFailed,
                              QStringLiteral("The store could not be read: unknown sort key ") + descriptor.key);
        order << sqlIdentifier(descriptor.key) + (descriptor.ascending ? " ASC" : " DESC");
    }
    order << sqlIdentifier(keyColumn) + " DESC";
    return select(entity, " ORDER BY " + order.join(", "), {}, onRow);
}

// At most one row, since the key is the table's primary key.
std::optional<StoreError> PersistentStore::fetch(const EntityDescription& entity, qint64 primaryKey,
                                                 const RowHandler& onRow) {
    return select(entity, " WHERE " + sqlIdentifier(keyColumn) + " = ?", {primaryKey}, onRow);
}

// Shared by both fetches: it refuses an unloaded store and an entity missing from this model's
// statements, and turns each row into attribute-order values for onRow.
std::optional<StoreError> PersistentStore::select(const EntityDescription& entity, const QByteArray& rest,
                                                  const QVariantList& values, const RowHandler& onRow) {
    if (!isLoaded())
        return StoreError(StoreError::Code::storeNotLoaded, QStringLiteral("The store is not loaded."),
                          {{QStringLiteral("path"), m_path}});
    const auto sql = m_sql.constFind(&entity);
    if (sql == m_sql.cend())
        return StoreError(StoreError::Code::fetchFailed,
                          QStringLiteral("The store could not be read: unknown entity ") + entity.name);
    const QList<AttributeDescription>& attributes = entity.attributes;
    const SqlStatus status = m_db.run(sql->select + rest, values, [&](const SqlRow& row) {
        QList<QVariant> values(attributes.size());
        for (int i = 0; i < attributes.size(); ++i)
            values[i] = fromStored(row, i + 1, attributes[i].type);
        onRow(row.integer(0), std::move(values));
    });
    if (!status.ok())
        return failure(StoreError::Code::fetchFailed, QStringLiteral("The store could not be read: ") + status.message,
                       status);
    return std::nullopt;
}

// Values in attribute order, matching the insert's placeholders.
QVariantList PersistentStore::storedValues(const ManagedObject& object) const {
    QVariantList values;
    const QList<AttributeDescription>& attributes = object.entity().attributes;
    values.reserve(attributes.size() + 1);
    for (int i = 0; i < attributes.size(); ++i)
        values << toStored(object.value(i), attributes[i].type);
    return values;
}

std::optional<StoreError> PersistentStore::save(const QList<const ManagedObject*>& inserted,
                                                const QList<const ManagedObject*>& updated,
                                                const QList<const ManagedObject*>& deleted, QList<qint64>& newKeys,
                                                OnDisk onDisk) {
    // Cleared first, so a failed save leaves the caller an empty list.
    newKeys.clear();
    if (!isLoaded())
        return StoreError(StoreError::Code::storeNotLoaded,
                          QStringLiteral("The store is not loaded; changes cannot be saved."),
                          {{QStringLiteral("path"), m_path}});
    QList<qint64> keys;
    keys.reserve(inserted.size());
    // Told before the transaction starts.
    if (m_indexer)
        m_indexer->noteWrite();
    const SaveTurns::Turn turn(m_saveTurns.get());
    // A sync of the log waits for the disk: tens of milliseconds when other programs write.
    const bool syncLater = onDisk && m_syncer;
    // NORMAL applies only to this save, when a callback and a syncer are both present; FULL is
    // restored after the commit or rollback, success or not.
    SqlStatus status = syncLater ? m_db.run(Sql::synchronousNormal) : SqlStatus();
    if (status.ok())
        status = m_db.run(Sql::begin);
    for (const ManagedObject* object : inserted) {
        if (!status.ok())
            break;
        status = m_db.run(m_sql.value(&object->entity()).insert, storedValues(*object));
        // Keys follow the order of `inserted`, so newKeys[i] belongs to inserted[i].
        keys << m_db.lastInsertRowId();
    }
    for (const ManagedObject* object : updated) {
        if (!status.ok())
            break;
        // Only what changed: the mirror may have written the other attributes meanwhile.
        const QList<AttributeDescription>& attributes = object->entity().attributes;
        const quint64 changed = object->changedAttributes();
        QByteArrayList assignments;
        QVariantList values;
        for (int i = 0; i < attributes.size(); ++i) {
            // Bit i marks attribute i: a mask of 0b101 sets only attributes 0 and 2.
            if (changed & (quint64(1) << i)) {
                assignments << sqlIdentifier(attributes[i].name) + QByteArrayLiteral(" = ?");
                values << toStored(object->value(i), attributes[i].type);
            }
        }
        // With no changed bits, no statement is run for the object.
        if (assignments.isEmpty())
            continue;
        // The key is bound last, after the assignment values, to fill the WHERE placeholder.
        status = m_db.run("UPDATE " + sqlIdentifier(object->entity().name) + " SET " + assignments.join(", ") +
                              " WHERE " + sqlIdentifier(keyColumn) + " = ?",
                          values << QVariant(object->primaryKey()));
    }
    for (const ManagedObject* object : deleted) {
        if (!status.ok())
            break;
        status = m_db.run(m_sql.value(&object->entity()).remove, {QVariant(object->primaryKey())});
    }
    // The journal hook runs inside the same transaction, so its writes commit or roll back with
    // the save.
    if (status.ok() && m_journal)
        status = m_journal(m_db, inserted, updated, deleted);
    if (status.ok())
        status = m_db.run(Sql::commit);
    // On any failure the whole transaction is undone, so the store holds none of this save.
    if (!status.ok() && m_db.inTransaction())
        m_db.run(Sql::rollback);
    if (syncLater)
        m_db.run(Sql::synchronousFull);
    if (!status.ok())
        return failure(StoreError::Code::saveFailed, QStringLiteral("The store could not be saved: ") + status.message,
                       status);
    // Keys are handed over only after a successful commit.
    newKeys = std::move(keys);
    if (syncLater) {
        // The path is copied into the callback, which gets no error once the log is synced, or a
        // saveFailed error built from the syncer's status.
        m_syncer->request([onDisk = std::move(onDisk), path = m_path](const SqlStatus& synced) {
            if (synced.ok())
                onDisk(std::nullopt);
            else
                onDisk(failureAt(path, StoreError::Code::saveFailed,
                                 QStringLiteral("The store could not be saved: ") + synced.message, synced));
        });
    }
    // Asked only when this connection defers its own indexing; otherwise it indexed inside the
    // save.
    if (m_indexer && m_db.isIndexingDeferred())
        m_indexer->request();
    // Past 2000 frames this connection copies what it can itself, and past 1000 the worker is
    // asked: 1500 frames asks the worker, 2300 runs a passive checkpoint here.
    if (m_checkpointer && m_db.walFrames() >= catchUpFrames)
        m_db.run(Sql::checkpointPassive); // the save is done either way; what is not copied stays in the log
    else if (m_checkpointer && m_db.walFrames() >= checkpointFrames)
        m_checkpointer->request();
    return std::nullopt;
}
