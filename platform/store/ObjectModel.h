#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <memory>

class ManagedObject;

// The compiled object model: entities with their attributes, a schema version, and the forward
// migration steps. Descriptions are static data made once by the product; objects point at them.
//
// Every attribute is optional: a stored value may be absent (NULL), and nothing is unique.
enum class AttributeType { uuid, string, date };

struct AttributeDescription {
    QString name;
    AttributeType type;
};

struct SortDescriptor {
    QString key; // an attribute name of the entity
    bool ascending = true;
};

struct EntityDescription {
    QString name; // also the table name
    QList<AttributeDescription> attributes;
    // The order of the entity's lists when a fetch names none.
    QList<SortDescriptor> defaultSort;
    // Makes an empty object of the entity's own class.
    std::shared_ptr<ManagedObject> (*make)() = nullptr;

    int attributeIndex(const QString& attributeName) const; // -1 when absent
};

// SQL run, in one transaction with the rest of the upgrade, to bring a store of version
// `fromVersion` to `fromVersion + 1`. Columns and tables that the model adds need no step: they are
// added by the upgrade itself.
//
// A step that builds on the model's tables (a search index with its triggers) sets afterTables: it
// runs once the tables are complete, on a new file as well as on an old one.
//
// A step that replaces a large table names it in setAside: where present, it is renamed to
// "<name>_retired" before the statements run, instead of being dropped inside the upgrade (which
// reads all of it), and the deferred work takes it apart afterwards (DeferredIndexing::retireStep).
struct MigrationStep {
    int fromVersion;
    QByteArrayList statements;
    bool afterTables = false;
    QString setAside = {};
};

struct ObjectModel {
    QString name;
    int version = 1; // kept in the file's user_version
    QList<const EntityDescription*> entities;
    QList<MigrationStep> migrations;
    // Index work that connections defer (SqliteDatabase::setIndexingDeferred) to a worker. Empty:
    // every connection indexes inside its own writes.
    struct DeferredIndexing {
        // Run by each deferring connection once it is open (temporary triggers, tables it needs).
        QByteArrayList setUp;
        // One small unit of the deferred work; a transaction runs it one or more times.
        QByteArrayList batch;
        // One row of one value: non-zero while deferred work is left.
        QByteArray pending;
        // One small step of upkeep (merging an index), run until it changes fewer than two rows;
        // none when the index keeps itself.
        QByteArray upkeep;
        // What an upgrade set aside (an index of an older form), taken apart before the other work:
        // one row of one value, non-zero while it is there; one small step, run until it changes no
        // row; then the statement that removes the rest.
        QByteArray retiredLeft;
        QByteArray retireStep;
        QByteArray retireLast;
        bool isEmpty() const { return batch.isEmpty(); }
    } deferredIndexing;

    const EntityDescription* entity(const QString& entityName) const;
};
