/*
 * Keeps the mirror's bookkeeping in the store's SQLite database and moves records between it and
 * the entity tables. For each record, mirror_record holds one clock (time and device) per
 * attribute, an optional deletion clock and, while the record is deleted, its last values. Local
 * saves go through recordSave into recordLocal, which stamps new clocks and appends an encoded
 * change to mirror_outbox. pendingExport reads that outbox and markExported prunes it after the
 * lines are written. Remote changes go through applySegment and applyChange, where each attribute
 * keeps the value with the greater clock. ensureSchema must have run before any of this.
 */
#include "MirrorJournal.h"

#include "ManagedObject.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

namespace Sql {
// IMMEDIATE takes SQLite's write lock at the start, so the reads in a batch and the writes that
// follow them see one state of the database.
const QByteArray begin = QByteArrayLiteral("BEGIN IMMEDIATE");
const QByteArray commit = QByteArrayLiteral("COMMIT");
const QByteArray rollback = QByteArrayLiteral("ROLLBACK");
// clocks is a JSON object of attribute name to [time, device]; deleted_t and deleted_by are the
// deletion clock; hidden is the JSON of the values kept while the record is deleted.
const QByteArray selectRecord =
    QByteArrayLiteral("SELECT clocks, deleted_t, deleted_by, hidden FROM mirror_record WHERE entity = ? AND record = ?");
const QByteArray upsertRecord = QByteArrayLiteral(
    "INSERT OR REPLACE INTO mirror_record (entity, record, clocks, deleted_t, deleted_by, hidden) "
    "VALUES (?, ?, ?, ?, ?, ?)");
// The AUTOINCREMENT seq gives each local change its place in this machine's log; the text is an
// encoded change without its sequence.
const QByteArray appendOutbox = QByteArrayLiteral("INSERT INTO mirror_outbox (change) VALUES (?)");
// Reads what follows the exported mark, in log order.
const QByteArray selectOutbox = QByteArrayLiteral("SELECT seq, change FROM mirror_outbox WHERE seq > ? ORDER BY seq");
// Run together with the new exported mark in markExported, so everything up to it leaves the
// outbox.
const QByteArray deleteOutbox = QByteArrayLiteral("DELETE FROM mirror_outbox WHERE seq <= ?");
const QByteArray selectState = QByteArrayLiteral("SELECT value FROM mirror_state WHERE key = ?");
const QByteArray upsertState = QByteArrayLiteral("INSERT OR REPLACE INTO mirror_state (key, value) VALUES (?, ?)");
// The highest sequence of a device's log that has been applied here.
const QByteArray selectProgress = QByteArrayLiteral("SELECT seq FROM mirror_progress WHERE device = ?");
const QByteArray upsertProgress = QByteArrayLiteral("INSERT OR REPLACE INTO mirror_progress (device, seq) VALUES (?, ?)");
// At most one row per device: the segment being applied, its checksum and how many of its changes
// are in.
const QByteArray selectPartial = QByteArrayLiteral("SELECT segment, checksum, applied FROM mirror_partial WHERE device = ?");
const QByteArray upsertPartial = QByteArrayLiteral(
    "INSERT OR REPLACE INTO mirror_partial (device, segment, checksum, applied) VALUES (?, ?, ?, ?)");
const QByteArray deletePartial = QByteArrayLiteral("DELETE FROM mirror_partial WHERE device = ?");
const QByteArray selectAllRecords =
    QByteArrayLiteral("SELECT entity, record, clocks, deleted_t, deleted_by, hidden FROM mirror_record");
} // namespace Sql

const QString idAttribute = QStringLiteral("id");
// Key in mirror_state for the last outbox sequence written out.
const QString exportedKey = QStringLiteral("exported");

// Integers, which include dates in milliseconds, become JSON numbers; everything else becomes
// text, and null or invalid values become null. A stored 42 becomes 42, and a uuid string stays a
// string.
QJsonValue toJson(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return QJsonValue::Null;
    if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int)
        return stored.toLongLong();
    return stored.toString();
}

// A JSON value from another machine as stored in the table; nullopt when it has the wrong type.
std::optional<QVariant> storedFromJson(const QJsonValue& value, AttributeType type) {
    if (value.isNull())
        return QVariant();
    switch (type) {
    case AttributeType::string:
        if (value.isString())
            return QVariant(value.toString());
        break;
    case AttributeType::uuid:
        if (value.isString() && !QUuid::fromString(value.toString()).isNull())
            return QVariant(QUuid::fromString(value.toString()).toString(QUuid::WithoutBraces));
        break;
    case AttributeType::date:
        if (value.isDouble() && value.toDouble() == double(value.toInteger()))
            return QVariant(value.toInteger());
        break;
    }
    return std::nullopt;
}

// Turns the stored form (text, or milliseconds for dates) into the form objects hold: QUuid,
// QString or a UTC QDateTime.
QVariant objectValue(const QVariant& stored, AttributeType type) {
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (type) {
    case AttributeType::uuid: return QVariant::fromValue(QUuid::fromString(stored.toString()));
    case AttributeType::string: return stored.toString();
    case AttributeType::date: return QDateTime::fromMSecsSinceEpoch(stored.toLongLong(), Qt::UTC);
    }
    return {};
}

// The reverse of objectValue. An invalid input, or an invalid date, gives a null value.
QVariant storedValue(const QVariant& value, AttributeType type) {
    if (!value.isValid())
        return {};
    switch (type) {
    case AttributeType::uuid: return value.toUuid().toString(QUuid::WithoutBraces);
    case AttributeType::string: return value.toString();
    case AttributeType::date:
        return value.toDateTime().isValid() ? QVariant(value.toDateTime().toMSecsSinceEpoch()) : QVariant();
    }
    return {};
}

// stored.value(i) gives an invalid QVariant past the end of a short list, so missing values come
// out null.
QVariantList objectValues(const EntityDescription& entity, const QVariantList& stored) {
    QVariantList values;
    for (int i = 0; i < entity.attributes.size(); ++i)
        values << objectValue(stored.value(i), entity.attributes[i].type);
    return values;
}

// Columns are listed in attribute order, so in a query that selects pk first, attribute i is
// column i + 1.
QByteArray columnList(const EntityDescription& entity) {
    QByteArrayList columns;
    for (const AttributeDescription& attribute : entity.attributes)
        columns << sqlIdentifier(attribute.name);
    return columns.join(", ");
}

} // namespace

// m_device stamps every clock this journal writes and picks out its own clocks in snapshot.
MirrorJournal::MirrorJournal(const ObjectModel& model, QString device) : m_model(model), m_device(std::move(device)) {}

// Each entity that has an id attribute also gets an index on it, since records are looked up by id
// when changes are applied and unlogged records are adopted; entities without one are left alone.
QByteArrayList MirrorJournal::schemaStatements(const QList<const EntityDescription*>& entities) {
    QByteArrayList statements{
        "CREATE TABLE IF NOT EXISTS mirror_record (entity TEXT NOT NULL, record TEXT NOT NULL, clocks TEXT NOT NULL, "
        "deleted_t INTEGER, deleted_by TEXT, hidden TEXT, PRIMARY KEY (entity, record)) WITHOUT ROWID",
        "CREATE TABLE IF NOT EXISTS mirror_outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, change TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS mirror_progress (device TEXT PRIMARY KEY, seq INTEGER NOT NULL) WITHOUT ROWID",
        "CREATE TABLE IF NOT EXISTS mirror_state (key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID",
        // The segment of a device being applied and how many of its changes are in, while it is.
        "CREATE TABLE IF NOT EXISTS mirror_partial (device TEXT PRIMARY KEY, segment TEXT NOT NULL, "
        "checksum TEXT NOT NULL, applied INTEGER NOT NULL) WITHOUT ROWID",
    };
    for (const EntityDescription* entity : entities) {
        if (entity->attributeIndex(idAttribute) >= 0)
            statements << "CREATE INDEX IF NOT EXISTS " + sqlIdentifier(entity->name + QStringLiteral("_by_id")) +
                              " ON " + sqlIdentifier(entity->name) + " (" + sqlIdentifier(idAttribute) + ')';
    }
    return statements;
}

// A store of another model, or made before the mirror's step, gets the tables on first use.
SqlStatus MirrorJournal::ensureSchema(SqliteDatabase& db, const ObjectModel& model) {
    SqlStatus status;
    // Each statement uses IF NOT EXISTS, so this can run on every open. It stops at the first
    // failure and returns that status.
    for (const QByteArray& statement : schemaStatements(model.entities)) {
        if (status.ok())
            status = db.run(statement);
    }
    return status;
}

SqlStatus MirrorJournal::loadRecord(SqliteDatabase& db, const EntityDescription& entity, const QString& id,
                                    Record& record) {
    // Reset first, so a record with no row keeps exists false, no clocks, no deletion and nothing
    // hidden.
    record = Record();
    return db.run(Sql::selectRecord, {entity.name, id}, [&](const SqlRow& row) {
        record.exists = true;
        const QJsonObject clocks = QJsonDocument::fromJson(row.text(0).toUtf8()).object();
        for (auto it = clocks.begin(); it != clocks.end(); ++it) {
            const QJsonArray pair = it.value().toArray();
            // Each clock is stored as a two-element array: time first, then device.
            record.clocks.insert(it.key(), Clock{pair.at(0).toInteger(), pair.at(1).toString()});
        }
        if (!row.isNull(1))
            record.deletion = Clock{row.integer(1), row.text(2)};
        if (!row.isNull(3))
            record.hidden = QJsonDocument::fromJson(row.text(3).toUtf8()).object();
    });
}

// Writes the whole record with INSERT OR REPLACE. An absent deletion or hidden object is stored as
// NULL, which loadRecord reads back as absent.
SqlStatus MirrorJournal::saveRecord(SqliteDatabase& db, const EntityDescription& entity, const QString& id,
                                    const Record& record) {
    QJsonObject clocks;
    for (auto it = record.clocks.cbegin(); it != record.clocks.cend(); ++it)
        clocks.insert(it.key(), QJsonArray{it->time, it->device});
    const auto text = [](const QJsonObject& o) {
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    };
    return db.run(Sql::upsertRecord,
                  {entity.name, id, text(clocks), record.deletion ? QVariant(record.deletion->time) : QVariant(),
                   record.deletion ? QVariant(record.deletion->device) : QVariant(),
                   record.hidden ? QVariant(text(*record.hidden)) : QVariant()});
}

// found stays empty when no row has this id; with LIMIT 1 only the first matching row is used.
SqlStatus MirrorJournal::loadRow(SqliteDatabase& db, const EntityDescription& entity, const QString& id,
                                 std::optional<Row>& found) {
    found.reset();
    const QList<AttributeDescription>& attributes = entity.attributes;
    return db.run("SELECT pk, " + columnList(entity) + " FROM " + sqlIdentifier(entity.name) + " WHERE " +
                      sqlIdentifier(idAttribute) + " = ? LIMIT 1",
                  {id}, [&](const SqlRow& row) {
                      Row r{row.integer(0), {}};
                      for (int i = 0; i < attributes.size(); ++i) {
                          const int column = i + 1;
                          // Dates may be stored either as ISO text or as a number, and both are
                          // read as milliseconds; other values are read as text.
                          if (row.isNull(column))
                              r.stored << QVariant();
                          else if (attributes[i].type == AttributeType::date)
                              r.stored << QVariant(row.isText(column) ? QDateTime::fromString(row.text(column), Qt::ISODateWithMs).toMSecsSinceEpoch()
                                                                      : qint64(row.real(column)));
                          else
                              r.stored << QVariant(row.text(column));
                      }
                      found = std::move(r);
                  });
}

// attributes is a bit mask in which bit i stands for attribute i, so only the first 64 attributes
// can be marked. A record whose id is missing or null gets no clock and no change. No transaction
// is opened here.
SqlStatus MirrorJournal::recordLocal(SqliteDatabase& db, const EntityDescription& entity, const QVariantList& stored,
                                     quint64 attributes, bool deleted) {
    const int idIndex = entity.attributeIndex(idAttribute);
    if (idIndex < 0 || !stored.value(idIndex).isValid() || stored.value(idIndex).isNull())
        return {}; // a record without an id stays on this machine
    const QString id = stored.value(idIndex).toString();
    Record record;
    SqlStatus status = loadRecord(db, entity, id, record);
    if (!status.ok())
        return status;
    // Later than anything this record has seen, whatever another machine's clock says.
    qint64 time = QDateTime::currentMSecsSinceEpoch();
    for (const Clock& clock : std::as_const(record.clocks))
        time = std::max(time, clock.time + 1);
    if (record.deletion)
        time = std::max(time, record.deletion->time + 1);
    const Clock now{time, m_device};

    MirrorFormat::Change change{0, entity.name, id, time, deleted, {}};
    // A deletion keeps every value in hidden, so a later change that revives the record can
    // rebuild its row from them.
    if (deleted) {
        record.deletion = now;
        QJsonObject hidden;
        for (int i = 0; i < entity.attributes.size(); ++i)
            hidden.insert(entity.attributes[i].name, toJson(stored.value(i)));
        record.hidden = hidden;
    } else {
        for (int i = 0; i < entity.attributes.size(); ++i) {
            // The id is the record's key and never a logged value, so it gets no clock.
            if (i == idIndex || !(attributes & (quint64(1) << i)))
                continue;
            record.clocks.insert(entity.attributes[i].name, now);
            change.values.insert(entity.attributes[i].name, toJson(stored.value(i)));
        }
        // An update that touched no logged attribute on a record already known logs nothing. A new
        // record is still registered, even with no values.
        if (change.values.isEmpty() && record.exists)
            return {};
        // The record has just been saved, so it is alive and nothing stays hidden.
        record.hidden.reset();
    }
    status = saveRecord(db, entity, id, record);
    // The change goes to the outbox only after its clocks are saved; the outbox gives the change
    // its sequence number.
    if (status.ok())
        status = db.run(Sql::appendOutbox, {QString::fromUtf8(MirrorFormat::encodeChange(change))});
    return status;
}

// Inserts mark every attribute, updates only the object's changed ones, and deletions none but set
// the deleted flag. Processing stops at the first failing status.
SqlStatus MirrorJournal::recordSave(SqliteDatabase& db, const QList<const ManagedObject*>& inserted,
                                    const QList<const ManagedObject*>& updated,
                                    const QList<const ManagedObject*>& deleted) {
    const auto stored = [](const ManagedObject& object) {
        QVariantList values;
        for (int i = 0; i < object.entity().attributes.size(); ++i)
            values << storedValue(object.value(i), object.entity().attributes[i].type);
        return values;
    };
    SqlStatus status;
    for (const ManagedObject* object : inserted) {
        if (status.ok())
            status = recordLocal(db, object->entity(), stored(*object), ~quint64(0), false);
    }
    for (const ManagedObject* object : updated) {
        if (status.ok())
            status = recordLocal(db, object->entity(), stored(*object), object->changedAttributes(), false);
    }
    for (const ManagedObject* object : deleted) {
        if (status.ok())
            status = recordLocal(db, object->entity(), stored(*object), 0, true);
    }
    return status;
}

// Gives a record that has an id but no mirror_record entry a clock for every attribute and an
// outbox change, as if it had just been inserted. Work is done in pages of pacing.changes rows and
// kept within pacing.time. It stops early when pacing.stop is set and waits while a save is
// running.
SqlStatus MirrorJournal::adoptUnloggedRecords(SqliteDatabase& db, const Pacing& pacing) {
    SqlStatus status;
    for (const EntityDescription* entity : m_model.entities) {
        if (entity->attributeIndex(idAttribute) < 0)
            continue;
        // In key order, a transaction at a time: a record adopted stays adopted, so a quit or a
        // crash in between only leaves the rest for the next set-up.
        const QByteArray select = "SELECT pk, " + columnList(*entity) + " FROM " + sqlIdentifier(entity->name) +
                                  " WHERE pk > ? AND " + sqlIdentifier(idAttribute) +
                                  " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM mirror_record m WHERE m.entity = ? AND "
                                  "m.record = " + sqlIdentifier(entity->name) + '.' + sqlIdentifier(idAttribute) +
                                  ") ORDER BY pk LIMIT ?";
        // The last pk handled; every page selects only rows after it.
        qint64 after = 0;
        for (bool more = true; more && status.ok();) {
            if (pacing.stop && pacing.stop->load())
                return status;
            if (pacing.saves)
                pacing.saves->waitWhileSaving(std::chrono::seconds(1));
            const auto began = std::chrono::steady_clock::now();
            QList<std::pair<qint64, QVariantList>> rows;
            status = db.run(Sql::begin);
            if (status.ok())
                status = db.run(select, {after, entity->name, pacing.changes}, [&](const SqlRow& row) {
                    QVariantList values;
                    for (int i = 0; i < entity->attributes.size(); ++i) {
                        const int column = i + 1;
                        if (row.isNull(column))
                            values << QVariant();
                        else if (entity->attributes[i].type == AttributeType::date)
                            values << QVariant(qint64(row.real(column)));
                        else
                            values << QVariant(row.text(column));
                    }
                    rows.append({row.integer(0), values});
                });
            // A full page means there may be more rows; a short page ends this entity.
            more = rows.size() == pacing.changes;
            for (qsizetype i = 0; status.ok() && i < rows.size(); ++i) {
                status = recordLocal(db, *entity, rows[i].second, ~quint64(0), false);
                after = rows[i].first;
                // When a save starts or time runs out, the rest of the page is left. more is set
                // so that the loop selects again after the last pk handled and picks those rows up
                // in the next transaction.
                if (i + 1 < rows.size() && ((pacing.saves && pacing.saves->saving()) ||
                                            std::chrono::steady_clock::now() - began >= pacing.time)) {
                    more = true;
                    break;
                }
            }
            if (status.ok())
                status = db.run(Sql::commit);
        }
    }
    // A failed batch is rolled back, but earlier committed batches stay adopted.
    if (!status.ok() && db.inTransaction())
        db.run(Sql::rollback);
    return status;
}

// Applies one remote change. Problems with the change are listed and it is skipped with an ok
// status, so the segment goes on. Each attribute takes the incoming value only when the change's
// clock is greater than the one it holds. Row changes are appended to rows for the caller.
SqlStatus MirrorJournal::applyChange(SqliteDatabase& db, const MirrorFormat::Change& change, const QString& device,
                                     QList<StoreRowChange>& rows, QStringList& problems) {
    const EntityDescription* entity = m_model.entity(change.entity);
    if (!entity || entity->attributeIndex(idAttribute) < 0) {
        problems << QStringLiteral("unknown record type %1").arg(change.entity.left(64));
        return {};
    }
    const QList<AttributeDescription>& attributes = entity->attributes;
    // Check every value before using any: a change is taken whole or not at all.
    QHash<int, QVariant> incoming;
    for (auto it = change.values.begin(); it != change.values.end(); ++it) {
        const int index = entity->attributeIndex(it.key());
        if (index < 0 || it.key() == idAttribute) {
            // A change may not set the id, and one unknown attribute rejects the whole change.
            problems << QStringLiteral("unknown attribute %1 of %2").arg(it.key().left(64), entity->name);
            return {};
        }
        const std::optional<QVariant> value = storedFromJson(it.value(), attributes[index].type);
        if (!value) {
            problems << QStringLiteral("attribute %1 of %2 has the wrong type").arg(it.key(), entity->name);
            return {};
        }
        incoming.insert(index, *value);
    }

    Record record;
    SqlStatus status = loadRecord(db, *entity, change.record, record);
    std::optional<Row> row;
    if (status.ok())
        status = loadRow(db, *entity, change.record, row);
    if (!status.ok())
        return status;

    // Clocks are compared using Clock's own ordering, and the device that wrote the segment is
    // part of the clock.
    const Clock clock{change.modified, device};
    quint64 written = 0;
    bool deletionChanged = false;
    if (change.deleted) {
        // A deletion replaces only an absent or older deletion clock.
        if (!record.deletion || clock > *record.deletion) {
            record.deletion = clock;
            deletionChanged = true;
        }
    } else {
        for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
            const QString& name = attributes[it.key()].name;
            const auto current = record.clocks.constFind(name);
            // Example: with a local clock of (1500, A) on an attribute, an incoming (1400, B)
            // leaves that attribute as it is and sets no bit in written.
            if (current == record.clocks.cend() || clock > *current) {
                record.clocks.insert(name, clock);
                written |= quint64(1) << it.key();
            }
        }
    }
    // When no clock moved, the change is older than everything here, and neither the table nor the
    // record is touched.
    if (!written && !deletionChanged)
        return {};

    std::optional<Clock> newest;
    for (const Clock& c : std::as_const(record.clocks)) {
        if (!newest || c > *newest)
            newest = c;
    }
    // The record lives when it has no deletion, or when some attribute was written after it. For
    // example, a deletion at 2000 and a title written at 2100 bring the record back.
    const bool alive = !record.deletion || (newest && *newest > *record.deletion);

    // The record's values now: its row, else what was kept when it was deleted; then the new ones.
    const int idIndex = entity->attributeIndex(idAttribute);
    // Values come from the row, else from what was hidden at deletion, else null; the incoming
    // values override only the attributes they won.
    QVariantList values;
    for (int i = 0; i < attributes.size(); ++i) {
        if (row)
            values << row->stored.value(i);
        else if (record.hidden && record.hidden->contains(attributes[i].name))
            values << storedFromJson(record.hidden->value(attributes[i].name), attributes[i].type).value_or(QVariant());
        else
            values << QVariant();
    }
    // The id always comes from the change, even when no row or hidden value had it.
    values[idIndex] = change.record;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        if (written & (quint64(1) << it.key()))
            values[it.key()] = it.value();
    }

    const QByteArray table = sqlIdentifier(entity->name);
    if (alive) {
        record.hidden.reset();
        if (row) {
            QByteArrayList assignments;
            QVariantList bound;
            for (int i = 0; i < attributes.size(); ++i) {
                if (written & (quint64(1) << i)) {
                    assignments << sqlIdentifier(attributes[i].name) + " = ?";
                    bound << values[i];
                }
            }
            // Nothing is updated when no attribute won. That happens when only a deletion clock
            // moved and an attribute is still newer than it.
            if (!assignments.isEmpty()) {
                status = db.run("UPDATE " + table + " SET " + assignments.join(", ") + " WHERE pk = ?",
                                bound << QVariant(row->primaryKey));
                rows << StoreRowChange{entity, row->primaryKey, StoreRowChange::updated, objectValues(*entity, values),
                                       written};
            }
        } else {
            QByteArrayList placeholders;
            for (int i = 0; i < attributes.size(); ++i)
                placeholders << "?";
            status = db.run("INSERT INTO " + table + " (" + columnList(*entity) + ") VALUES (" +
                                placeholders.join(", ") + ')',
                            values);
            // A newly inserted row is reported with every attribute marked changed.
            rows << StoreRowChange{entity, db.lastInsertRowId(), StoreRowChange::inserted,
                                   objectValues(*entity, values), ~quint64(0)};
        }
    } else {
        QJsonObject hidden;
        for (int i = 0; i < attributes.size(); ++i)
            hidden.insert(attributes[i].name, toJson(values[i]));
        record.hidden = hidden;
        if (row) {
            status = db.run("DELETE FROM " + table + " WHERE " + sqlIdentifier(idAttribute) + " = ?", {change.record});
            rows << StoreRowChange{entity, row->primaryKey, StoreRowChange::deleted, {}, 0};
        }
    }
    // The record is saved only if the table write succeeded, so its clocks describe what is in the
    // table.
    if (status.ok())
        status = saveRecord(db, *entity, change.record, record);
    return status;
}

// Gives 0 for a device never applied. A failed read also gives 0, since its status is ignored.
qint64 MirrorJournal::progress(SqliteDatabase& db, const QString& device) {
    qint64 sequence = 0;
    db.run(Sql::selectProgress, {device}, [&](const SqlRow& row) { sequence = row.integer(0); });
    return sequence;
}

// Applies a segment in paced transactions. mirror_partial records how many changes are already in,
// so a stop or a crash resumes there. complete turns true only after the last batch commits,
// together with the cleared partial row and the raised progress.
SqlStatus MirrorJournal::applySegment(SqliteDatabase& db, const MirrorFormat::Segment& segment,
                                      QList<StoreRowChange>& rows, QStringList& problems, const Pacing& pacing,
                                      bool& complete) {
    complete = false;
    const QString name = MirrorFormat::segmentFileName(segment.name);
    // Only this connection writes the progress: read once, outside the transactions.
    const qint64 from = progress(db, segment.device);
    // next is the index of the first change not yet applied: 0 unless the partial row matches both
    // the name and the checksum.
    qsizetype next = 0;
    SqlStatus status = db.run(Sql::selectPartial, {segment.device}, [&](const SqlRow& row) {
        // A file of the same name but other contents (a snapshot written again) starts over: applying
        // a change again changes nothing, skipping one would lose it.
        if (row.text(0) == name && row.text(1).toLatin1() == segment.checksum)
            next = qsizetype(row.integer(2));
    });
    const qsizetype total = segment.changes.size();
    while (status.ok()) {
        if (pacing.stop && pacing.stop->load())
            return status;
        if (pacing.saves)
            pacing.saves->waitWhileSaving(std::chrono::seconds(1));
        const auto began = std::chrono::steady_clock::now();
        QList<StoreRowChange> written;
        status = db.run(Sql::begin);
        // At least one change is taken per batch, so every pass makes progress even when time has
        // already run out.
        for (int count = 0; status.ok() && next < total;) {
            const MirrorFormat::Change& change = segment.changes[next++];
            // A log's changes up to the progress were applied from an earlier segment.
            if (segment.name.snapshot || change.sequence > from)
                status = applyChange(db, change, segment.device, written, problems);
            if (++count >= pacing.changes || (pacing.saves && pacing.saves->saving()) ||
                std::chrono::steady_clock::now() - began >= pacing.time)
                break;
        }
        const bool last = next >= total;
        // A batch that leaves changes still to apply records where it stopped; the last batch
        // clears that record instead.
        if (status.ok() && !last)
            status = db.run(Sql::upsertPartial, {segment.device, name, QString::fromLatin1(segment.checksum), next});
        if (status.ok() && last)
            status = db.run(Sql::deletePartial, {segment.device});
        // Progress only rises: applying snapshot-30 when progress is already 40 leaves it at 40.
        if (status.ok() && last && segment.name.last > from)
            status = db.run(Sql::upsertProgress, {segment.device, segment.name.last});
        if (status.ok())
            status = db.run(Sql::commit);
        if (!status.ok())
            break;
        // Rows are handed to the caller only after their batch commits, so a batch that was rolled
        // back reports nothing.
        rows << written;
        if (last) {
            complete = true;
            return status;
        }
    }
    // A failing statement can leave the transaction open, so it is rolled back here and that
    // batch's changes are lost.
    if (db.inTransaction())
        db.run(Sql::rollback);
    return status;
}

// 0 until something has been marked exported; a failed read also gives 0.
qint64 MirrorJournal::exported(SqliteDatabase& db) {
    qint64 value = 0;
    db.run(Sql::selectState, {exportedKey}, [&](const SqlRow& row) { value = row.integer(0); });
    return value;
}

// Gives every outbox change after the exported mark. first and last are its sequence range, and
// both are 0 when there is none.
SqlStatus MirrorJournal::pendingExport(SqliteDatabase& db, qint64& first, qint64& last, QList<QByteArray>& lines) {
    first = last = 0;
    lines.clear();
    return db.run(Sql::selectOutbox, {exported(db)}, [&](const SqlRow& row) {
        const qint64 sequence = row.integer(0);
        if (!first)
            first = sequence;
        last = sequence;
        // The sequence number goes first into the logged change.
        lines << "{\"seq\":" + QByteArray::number(sequence) + ',' + row.text(1).toUtf8().mid(1);
    });
}

// The mark and the pruning share one transaction, so the outbox is never pruned without the mark
// being set, and never marked without being pruned.
SqlStatus MirrorJournal::markExported(SqliteDatabase& db, qint64 last) {
    SqlStatus status = db.run(Sql::begin);
    if (status.ok())
        status = db.run(Sql::upsertState, {exportedKey, last});
    if (status.ok())
        status = db.run(Sql::deleteOutbox, {last});
    if (status.ok())
        status = db.run(Sql::commit);
    if (!status.ok() && db.inTransaction())
        db.run(Sql::rollback);
    return status;
}

// Builds one line for each save of this device's attributes and one for its deletion. Other
// devices' values are left out, as their own logs carry them. All records are read before any row
// is looked up, so the select has finished before other queries run on the connection.
SqlStatus MirrorJournal::snapshot(SqliteDatabase& db, QList<QByteArray>& lines) {
    lines.clear();
    struct Entry {
        QString entity, record;
        Record state;
    };
    QList<Entry> entries;
    SqlStatus status = db.run(Sql::selectAllRecords, {}, [&](const SqlRow& row) {
        Entry entry{row.text(0), row.text(1), {}};
        const QJsonObject clocks = QJsonDocument::fromJson(row.text(2).toUtf8()).object();
        for (auto it = clocks.begin(); it != clocks.end(); ++it) {
            const QJsonArray pair = it.value().toArray();
            entry.state.clocks.insert(it.key(), Clock{pair.at(0).toInteger(), pair.at(1).toString()});
        }
        if (!row.isNull(3))
            entry.state.deletion = Clock{row.integer(3), row.text(4)};
        if (!row.isNull(5))
            entry.state.hidden = QJsonDocument::fromJson(row.text(5).toUtf8()).object();
        entries << std::move(entry);
    });
    for (const Entry& entry : std::as_const(entries)) {
        const EntityDescription* entity = m_model.entity(entry.entity);
        // Records of entities this model lacks are skipped. Once a status fails, every remaining
        // entry is skipped and that status is returned.
        if (!status.ok() || !entity)
            continue;
        std::optional<Row> row;
        status = loadRow(db, *entity, entry.record, row);
        // What this device wrote and still stands, grouped by time: one line per save.
        QMap<qint64, QJsonObject> byTime;
        for (auto it = entry.state.clocks.cbegin(); it != entry.state.clocks.cend(); ++it) {
            const int index = entity->attributeIndex(it.key());
            if (index < 0 || it->device != m_device)
                continue;
            // A value comes from the live row, else from the hidden values of a deleted record,
            // else it is null.
            QJsonValue value = QJsonValue::Null;
            if (row)
                value = toJson(row->stored.value(index));
            else if (entry.state.hidden)
                value = entry.state.hidden->value(it.key());
            // Attributes written in one save share a time, so they come out together as one
            // change. QMap keeps the lines in time order.
            byTime[it->time].insert(it.key(), value);
        }
        for (auto it = byTime.cbegin(); it != byTime.cend(); ++it)
            lines << MirrorFormat::encodeChange({0, entity->name, entry.record, it.key(), false, it.value()});
        // The deletion line follows the value lines, so a record that is deleted ends up deleted
        // when the lines are read in order.
        if (entry.state.deletion && entry.state.deletion->device == m_device)
            lines << MirrorFormat::encodeChange({0, entity->name, entry.record, entry.state.deletion->time, true, {}});
    }
    return status;
}
