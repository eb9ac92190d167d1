#pragma once

#include "ManagedObject.h"
#include "StoreError.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

class PersistentStore;

// Objects that changed together: in one turn of the event loop (objectsDidChange) or in one
// save (didSave). An object appears in one list at most.
struct ObjectChanges {
    QList<ManagedObjectPtr> inserted;
    QList<ManagedObjectPtr> updated;
    QList<ManagedObjectPtr> deleted;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};
Q_DECLARE_METATYPE(ObjectChanges)

// One row written by another connection: values in the entity's attribute order, as objects hold them.
struct StoreRowChange {
    enum Kind { inserted, updated, deleted };
    const EntityDescription* entity = nullptr;
    qint64 primaryKey = 0;
    Kind kind = updated;
    QList<QVariant> values; // inserted and updated
    quint64 attributes = 0; // updated: the attributes written
};
Q_DECLARE_METATYPE(QList<StoreRowChange>)

// The order of a fetch: each sort descriptor in turn, an absent value below every value (so last
// when descending, as SQLite orders NULL), ties newest first. The SQL of a fetch orders the same way.
class ObjectOrder {
public:
    ObjectOrder(const EntityDescription& entity, const QList<SortDescriptor>& sort);
    bool isValid() const { return m_valid; } // false when a key names no attribute
    bool operator()(const ManagedObjectPtr& a, const ManagedObjectPtr& b) const { return before(*a, *b); }
    bool before(const ManagedObject& a, const ManagedObject& b) const;

private:
    struct Key {
        int attribute;
        bool ascending;
        AttributeType type;
    };
    QList<Key> m_keys;
    bool m_valid = true;
};

// The object context: the one place where records are made, changed, deleted, fetched and saved.
// GUI thread only.
//
//   auto record = context.insert<PNContent>();     // new object, pending until saved
//   record->setPrompt(QStringLiteral("Hello"));
//   if (auto error = context.save())               // one transaction
//       Console::print(error->description());      // nothing rolled back: a later save retries
//   auto newestFirst = context.fetch<PNContent>(); // the entity's own order; sees unsaved changes
//   context.deleteObject(record);
//
// A fetch reads the store and then lays the context's changes over it: unsaved inserts are
// included, unsaved deletes left out, and an object already in memory is returned as it is in
// memory (changes in memory win over stored values). Without a loaded store a fetch finds nothing
// and a save fails with a description.
class ObjectContext : public QObject {
    Q_OBJECT
public:
    explicit ObjectContext(const ObjectModel& model, QObject* parent = nullptr);
    ~ObjectContext() override;

    const ObjectModel& model() const { return m_model; }
    // The store that saves and fetches go to; null or unloaded when loading failed. The store let go
    // of has brought every save to the disk first, so that none reports back to a context gone.
    void setPersistentStore(PersistentStore* store);
    bool hasLoadedStore() const;

    template <class T> std::shared_ptr<T> insert() {
        auto object = std::make_shared<T>();
        insertObject(object);
        return object;
    }
    // Inserts an object made elsewhere (of an entity of this model, in no context yet).
    void insertObject(const ManagedObjectPtr& object);
    void deleteObject(const ManagedObjectPtr& object);

    bool hasChanges() const { return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty(); }
    // Writes every pending change in one transaction. On failure the changes stay pending.
    std::optional<StoreError> save();
    // The same, but the wait for the disk is left to a worker: `onDisk` is called on this context's
    // thread, on a later turn, once the changes are on the disk (or with the error that kept them
    // from it). Not called when this returns an error, nor once the context is gone.
    using OnDisk = std::function<void(std::optional<StoreError>)>;
    std::optional<StoreError> save(OnDisk onDisk);

    QList<ManagedObjectPtr> fetch(const EntityDescription& entity, const QList<SortDescriptor>& sort,
                                  std::optional<StoreError>* error = nullptr);
    template <class T>
    QList<std::shared_ptr<T>> fetch(const QList<SortDescriptor>& sort, std::optional<StoreError>* error = nullptr) {
        QList<std::shared_ptr<T>> typed;
        const QList<ManagedObjectPtr> objects = fetch(T::entity(), sort, error);
        typed.reserve(objects.size());
        for (const ManagedObjectPtr& object : objects)
            typed << std::static_pointer_cast<T>(object);
        return typed;
    }
    template <class T> QList<std::shared_ptr<T>> fetch(std::optional<StoreError>* error = nullptr) {
        return fetch<T>(T::entity().defaultSort, error);
    }

    // The saved object of the entity with that row key: the one in memory, else read from the store.
    // None when there is no such row or its delete is pending.
    ManagedObjectPtr existingObject(const EntityDescription& entity, qint64 primaryKey,
                                    std::optional<StoreError>* error = nullptr);
    template <class T> std::shared_ptr<T> existingObject(qint64 primaryKey, std::optional<StoreError>* error = nullptr) {
        return std::static_pointer_cast<T>(existingObject(T::entity(), primaryKey, error));
    }

    // Announces the changes made since the last announcement now instead of on the next turn.
    void processPendingChanges();

    // Takes in rows that another connection has written (the mirror's imports): objects in memory
    // take the new values, except attributes changed here and not yet saved, which win; new rows
    // become objects; removed rows are forgotten. Announced with objectsDidChange like any change,
    // rows that no object holds included (a changed one as a new object, a removed one as an object
    // with only its key), so that lists keeping only keys follow them.
    void mergeChangesFromStore(const QList<StoreRowChange>& changes);

Q_SIGNALS:
    // In-memory changes, gathered over one turn of the event loop (and before every save).
    void objectsDidChange(const ObjectChanges& changes);
    // What one save wrote; objects of `inserted` have their primary keys by then.
    void didSave(const ObjectChanges& changes);

private:
    friend class ManagedObject;
    enum Notice : quint8 { noNotice, insertedNotice, updatedNotice, deletedNotice };

    void objectDidChange(ManagedObject* object);
    void note(const ManagedObjectPtr& object, Notice notice);
    void detach(ManagedObject& object);
    ManagedObjectPtr registeredObject(const EntityDescription& entity, qint64 key, QList<QVariant>&& values);

    const ObjectModel& m_model;
    PersistentStore* m_store = nullptr;
    // Objects read from the store, by entity and row key: a row is one object while it lives.
    QHash<const EntityDescription*, QHash<qint64, std::weak_ptr<ManagedObject>>> m_registered;
    QList<ManagedObjectPtr> m_inserted;
    QList<ManagedObjectPtr> m_updated;
    QList<ManagedObjectPtr> m_deleted;
    QList<ManagedObjectPtr> m_noticed; // objects whose m_notice is set, in order of first change
    bool m_announcementQueued = false;
    quint64 m_nextSequence = 1;
};
