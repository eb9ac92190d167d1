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
struct MigrationStep {
    int fromVersion;
    QByteArrayList statements;
    bool afterTables = false;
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
        bool isEmpty() const { return batch.isEmpty(); }
    } deferredIndexing;

    const EntityDescription* entity(const QString& entityName) const;
};
