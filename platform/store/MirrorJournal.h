#pragma once

#include "MirrorFormat.h"
#include "ObjectContext.h"
#include "SaveTurns.h"
#include "SqliteDatabase.h"

#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <optional>

// The mirror's bookkeeping inside the store file, kept by whichever connection writes: the clock
// (modification time, device) of every attribute and deletion of every record, the values of
// deleted records (so that a later edit elsewhere brings the whole record back), the log of local
// changes waiting for export, and how far each other device's log has been applied.
//
// Merge rule: attribute by attribute, the later (time, device) wins; a deletion wins over the
// attributes written before it, and a record lives while any attribute is newer than its deletion.
// A change whose clock is not newer than the stored one changes nothing, so applying twice is safe.
//
// Records are matched across devices by their "id" attribute (a UUID); records without one stay local.
class MirrorJournal {
public:
    MirrorJournal(const ObjectModel& model, QString device);

    const QString& device() const { return m_device; }
    // The bookkeeping tables, and an index by id on each entity; every statement may run again.
    static QByteArrayList schemaStatements(const QList<const EntityDescription*>& entities);
    static SqlStatus ensureSchema(SqliteDatabase& db, const ObjectModel& model);

    // Inside a save's transaction: logs what the save wrote. Attributes of an update that did not
    // change are not logged, so a concurrent edit of another attribute elsewhere is kept.
    SqlStatus recordSave(SqliteDatabase& db, const QList<const ManagedObject*>& inserted,
                         const QList<const ManagedObject*>& updated, const QList<const ManagedObject*>& deleted);

    // How an import shares the store with the app's saves.
    struct Pacing {
        // Changes per transaction at most, and time per transaction.
        int changes = 512;
        std::chrono::milliseconds time{10};
        // A save that announces itself ends the transaction after the change in hand, and the next
        // one begins once the save is over.
        SaveTurns* saves = nullptr;
        // Set when the program quits: no transaction begins after it.
        const std::atomic<bool>* stop = nullptr;
    };
    // Logs records that no change has logged yet (written before the mirror kept its log), in short
    // transactions as an import applies its changes.
    SqlStatus adoptUnloggedRecords(SqliteDatabase& db, const Pacing& pacing);
    // Applies the changes of one segment that lie beyond the device's progress, in short
    // transactions. Each records how far the segment is applied (mirror_partial), the last one the
    // device's progress instead, so a segment cut short by a crash or a quit goes on where it
    // stopped. Rows written are added to `rows`; lines skipped to `problems`. `complete` is false
    // when it stopped early (failure or quit).
    SqlStatus applySegment(SqliteDatabase& db, const MirrorFormat::Segment& segment, QList<StoreRowChange>& rows,
                           QStringList& problems, const Pacing& pacing, bool& complete);
    qint64 progress(SqliteDatabase& db, const QString& device);

    // Local changes not yet written to the folder, as lines with their sequence numbers.
    SqlStatus pendingExport(SqliteDatabase& db, qint64& first, qint64& last, QList<QByteArray>& lines);
    SqlStatus markExported(SqliteDatabase& db, qint64 last);
    qint64 exported(SqliteDatabase& db);
    // The current state of everything this device wrote, standing for its log up to exported().
    SqlStatus snapshot(SqliteDatabase& db, QList<QByteArray>& lines);

private:
    struct Clock {
        qint64 time = 0;
        QString device;
        bool operator>(const Clock& other) const {
            return time != other.time ? time > other.time : device > other.device;
        }
    };
    struct Record {
        QHash<QString, Clock> clocks;
        std::optional<Clock> deletion;
        std::optional<QJsonObject> hidden;
        bool exists = false;
    };
    struct Row {
        qint64 primaryKey = 0;
        QVariantList stored; // per attribute, as stored in the table
    };

    SqlStatus loadRecord(SqliteDatabase& db, const EntityDescription& entity, const QString& id, Record& record);
    SqlStatus saveRecord(SqliteDatabase& db, const EntityDescription& entity, const QString& id, const Record& record);
    SqlStatus loadRow(SqliteDatabase& db, const EntityDescription& entity, const QString& id, std::optional<Row>& row);
    SqlStatus recordLocal(SqliteDatabase& db, const EntityDescription& entity, const QVariantList& stored,
                          quint64 attributes, bool deleted);
    SqlStatus applyChange(SqliteDatabase& db, const MirrorFormat::Change& change, const QString& device,
                          QList<StoreRowChange>& rows, QStringList& problems);

    const ObjectModel& m_model;
    QString m_device;
};
