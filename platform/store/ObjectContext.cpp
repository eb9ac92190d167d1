/*
 * Holds the app's managed objects in memory over a PersistentStore. Objects read from the store
 * are registered by entity and primary key through weak pointers, so a row read twice gives the
 * same object while anyone holds it. Inserts, updates and deletes wait in three lists until save()
 * hands them to the store, after which they get keys and lose their flags. Every change is noted
 * and announced once per event-loop turn through objectsDidChange. mergeChangesFromStore() folds
 * rows changed outside this context into live objects, keeping attributes that have unsaved
 * changes.
 */
#include "ObjectContext.h"

#include "PersistentStore.h"

#include <algorithm>

namespace {

// Unsaved objects follow every saved row; their keys come from the store in insertion order.
constexpr qint64 unsavedBase = qint64(1) << 62;

// Saved objects rank by primary key and unsaved ones by 2^62 plus their insertion sequence. Key 42
// gives 42 and sequence 3 gives 2^62 + 3, so on a tie the unsaved object comes first.
qint64 recency(const ManagedObject& object, quint64 sequence) {
    return object.primaryKey() != 0 ? object.primaryKey() : unsavedBase + qint64(sequence);
}

// A missing value sorts before any present one, and two missing values are equal. A type not
// handled below compares equal, leaving the order to the next key.
int compareValues(const QVariant& a, const QVariant& b, AttributeType type) {
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (type) {
    case AttributeType::uuid:
        // UUIDs compare as text without braces, so the order matches their string form.
        return a.toUuid().toString(QUuid::WithoutBraces).compare(b.toUuid().toString(QUuid::WithoutBraces));
    case AttributeType::string:
        return a.toString().compare(b.toString());
    case AttributeType::date: {
        // Dates compare as milliseconds since the epoch, whatever their time zone.
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

// An unknown key marks the order invalid, but the remaining keys are still collected; fetch()
// refuses an invalid order.
ObjectOrder::ObjectOrder(const EntityDescription& entity, const QList<SortDescriptor>& sort) {
    for (const SortDescriptor& descriptor : sort) {
        const int attribute = entity.attributeIndex(descriptor.key);
        if (attribute < 0) {
            m_valid = false;
            continue;
        }
        m_keys << Key{attribute, descriptor.ascending, entity.attributes[attribute].type};
    }
}

// Serves as the less-than of a stable sort: the first key that differs decides, a descending key
// flips the sign, and a full tie puts the newer object first.
bool ObjectOrder::before(const ManagedObject& a, const ManagedObject& b) const {
    for (const Key& key : m_keys) {
        const int c = compareValues(a.value(key.attribute), b.value(key.attribute), key.type);
        if (c != 0)
            return key.ascending ? c < 0 : c > 0;
    }
    return recency(a, a.m_sequence) > recency(b, b.m_sequence);
}

ObjectContext::ObjectContext(const ObjectModel& model, QObject* parent) : QObject(parent), m_model(model) {}

// Clears the back-pointer of every registered object still alive and of every object in the
// pending lists.
ObjectContext::~ObjectContext() {
    // Objects may outlive the context; they must not call back into it.
    for (const auto& rows : std::as_const(m_registered)) {
        for (const std::weak_ptr<ManagedObject>& weak : rows) {
            if (const ManagedObjectPtr object = weak.lock())
                object->m_context = nullptr;
        }
    }
    for (const auto* list : {&m_inserted, &m_updated, &m_deleted, &m_noticed}) {
        for (const ManagedObjectPtr& object : *list)
            object->m_context = nullptr;
    }
}

bool ObjectContext::hasLoadedStore() const { return m_store && m_store->isLoaded(); }

void ObjectContext::insertObject(const ManagedObjectPtr& object) {
    // An object already in a context, this one included, is not inserted again.
    if (!object || object->m_context)
        return;
    // The assertion stops debug builds; release builds just ignore an entity outside the model.
    Q_ASSERT(m_model.entities.contains(&object->entity()));
    if (!m_model.entities.contains(&object->entity()))
        return;
    object->m_context = this;
    object->m_inserted = true;
    // The sequence orders unsaved objects by insertion when their sort keys tie.
    object->m_sequence = m_nextSequence++;
    m_inserted << object;
    note(object, insertedNotice);
}

void ObjectContext::deleteObject(const ManagedObjectPtr& object) {
    // Only an object of this context that is not already deleted is handled.
    if (!object || object->m_context != this || object->m_deleted)
        return;
    if (object->m_inserted) {
        // Never written: forgetting it is the whole delete.
        m_inserted.removeOne(object);
        object->m_inserted = false;
        note(object, deletedNotice);
        object->m_context = nullptr;
        return;
    }
    // A pending update is dropped, because the delete replaces it in the save.
    if (object->m_updated) {
        m_updated.removeOne(object);
        object->m_updated = false;
    }
    object->m_deleted = true;
    m_deleted << object;
    note(object, deletedNotice);
}

void ObjectContext::objectDidChange(ManagedObject* object) {
    // Changes to a deleted object are ignored. The object must be owned by a shared pointer for
    // shared_from_this to work.
    if (object->m_deleted)
        return;
    const ManagedObjectPtr shared = object->shared_from_this();
    // An inserted object is not added to the update list, and an updated one is added only once.
    if (!object->m_inserted && !object->m_updated) {
        object->m_updated = true;
        m_updated << shared;
    }
    note(shared, updatedNotice);
}

void ObjectContext::note(const ManagedObjectPtr& object, Notice notice) {
    // m_notice holds what listeners will hear. Inserted then updated stays inserted, and updated
    // then deleted becomes deleted. Inserted then deleted becomes no notice: the object stays in
    // the list and is skipped when the changes are processed.
    const auto current = Notice(object->m_notice);
    // An object may sit in the list twice (deleted and inserted again); it is announced once.
    if (current == noNotice)
        m_noticed << object;
    switch (notice) {
    case insertedNotice:
        object->m_notice = insertedNotice;
        break;
    case updatedNotice:
        if (current == noNotice)
            object->m_notice = updatedNotice;
        break;
    case deletedNotice:
        // Inserted and deleted within one turn: nobody has been told of it, nobody needs to be.
        object->m_notice = current == insertedNotice ? noNotice : deletedNotice;
        break;
    case noNotice:
        break;
    }
    // At most one processing call is queued per turn, so every note made before it runs is
    // announced together.
    if (!m_announcementQueued) {
        m_announcementQueued = true;
        QMetaObject::invokeMethod(this, [this] { processPendingChanges(); }, Qt::QueuedConnection);
    }
}

void ObjectContext::processPendingChanges() {
    m_announcementQueued = false;
    if (m_noticed.isEmpty())
        return;
    ObjectChanges changes;
    // Each object's notice is reset as it is read, so a later change adds the object to the list
    // again.
    const QList<ManagedObjectPtr> noticed = std::exchange(m_noticed, {});
    for (const ManagedObjectPtr& object : noticed) {
        switch (Notice(std::exchange(object->m_notice, quint8(noNotice)))) {
        case insertedNotice:
            changes.inserted << object;
            break;
        case updatedNotice:
            changes.updated << object;
            break;
        case deletedNotice:
            changes.deleted << object;
            break;
        case noNotice:
            break;
        }
    }
    if (!changes.isEmpty())
        Q_EMIT objectsDidChange(changes);
}

void ObjectContext::setPersistentStore(PersistentStore* store) {
    // The old store finishes its syncs before another one takes its place.
    if (m_store && m_store != store)
        m_store->finishSyncs();
    m_store = store;
}

std::optional<StoreError> ObjectContext::save() { return save(OnDisk()); }

std::optional<StoreError> ObjectContext::save(OnDisk onDisk) {
    // Pending notices are announced before the save, so objectsDidChange comes ahead of didSave.
    processPendingChanges();
    if (!hasChanges()) {
        // With nothing to save, onDisk still runs, queued, with no error, even when no store is
        // set.
        if (onDisk)
            QMetaObject::invokeMethod(this, [onDisk = std::move(onDisk)] { onDisk(std::nullopt); }, Qt::QueuedConnection);
        return std::nullopt;
    }
    if (!m_store)
        return StoreError(StoreError::Code::storeNotLoaded,
                          QStringLiteral("The store is not loaded; changes cannot be saved."));
    PersistentStore::OnDisk reported;
    if (onDisk) {
        // Back on this thread. The context outlives the worker's call (setPersistentStore waits
        // for it), and a context gone before the queued call takes it with it.
        reported = [this, onDisk = std::move(onDisk)](std::optional<StoreError> error) {
            QMetaObject::invokeMethod(this, [onDisk, error = std::move(error)] { onDisk(error); }, Qt::QueuedConnection);
        };
    }
    const auto raw = [](const QList<ManagedObjectPtr>& objects) {
        QList<const ManagedObject*> pointers;
        pointers.reserve(objects.size());
        for (const ManagedObjectPtr& object : objects)
            pointers << object.get();
        return pointers;
    };
    QList<qint64> keys;
    // On failure the lists and flags stay as they were, so a later save tries the same changes
    // again.
    if (auto error = m_store->save(raw(m_inserted), raw(m_updated), raw(m_deleted), keys, std::move(reported)))
        return error;

    ObjectChanges saved{std::exchange(m_inserted, {}), std::exchange(m_updated, {}), std::exchange(m_deleted, {})};
    for (qsizetype i = 0; i < saved.inserted.size(); ++i) {
        ManagedObject& object = *saved.inserted[i];
        // keys pairs with the inserted list by index; a missing entry gives key 0.
        object.m_primaryKey = keys.value(i);
        object.m_inserted = false;
        // Registered now, so a later fetch of the same row returns this object.
        m_registered[&object.entity()].insert(object.m_primaryKey, saved.inserted[i]);
    }
    for (const ManagedObjectPtr& object : saved.inserted)
        object->m_changedAttributes = 0;
    for (const ManagedObjectPtr& object : saved.updated) {
        object->m_updated = false;
        object->m_changedAttributes = 0;
    }
    // Deleted objects leave both the context and the registry.
    for (const ManagedObjectPtr& object : saved.deleted) {
        object->m_deleted = false;
        object->m_context = nullptr;
        m_registered[&object->entity()].remove(object->m_primaryKey);
    }
    Q_EMIT didSave(saved);
    return std::nullopt;
}

QList<ManagedObjectPtr> ObjectContext::fetch(const EntityDescription& entity, const QList<SortDescriptor>& sort,
                                             std::optional<StoreError>* error) {
    if (error)
        error->reset();
    const auto fail = [error](StoreError failure) {
        if (error)
            *error = std::move(failure);
        return QList<ManagedObjectPtr>{};
    };
    if (!hasLoadedStore())
        return fail(StoreError(StoreError::Code::storeNotLoaded, QStringLiteral("The store is not loaded.")));
    const ObjectOrder order(entity, sort);
    if (!order.isValid())
        return fail(StoreError(StoreError::Code::fetchFailed,
                               QStringLiteral("The store could not be read: unknown sort key")));

    QList<ManagedObjectPtr> result;
    auto failure = m_store->fetch(entity, sort, [&](qint64 key, QList<QVariant>&& values) {
        // A row already registered yields the live object with its in-memory values, and objects
        // deleted but not yet saved are left out.
        ManagedObjectPtr object = registeredObject(entity, key, std::move(values));
        if (!object->m_deleted)
            result << object;
    });
    if (failure)
        return fail(std::move(*failure));

    // Unsaved inserts of this entity are appended. The list is sorted again only when this entity
    // has pending inserts or updates; otherwise the store's order is kept as returned.
    bool reorder = false;
    for (const ManagedObjectPtr& object : std::as_const(m_inserted)) {
        if (&object->entity() == &entity) {
            result << object;
            reorder = true;
        }
    }
    for (const ManagedObjectPtr& object : std::as_const(m_updated))
        reorder = reorder || &object->entity() == &entity;
    if (reorder)
        std::stable_sort(result.begin(), result.end(), order);
    return result;
}

ManagedObjectPtr ObjectContext::registeredObject(const EntityDescription& entity, qint64 key, QList<QVariant>&& values) {
    // operator[] makes an empty slot for a new key. A live object is returned as it is, and the
    // fetched values are dropped.
    std::weak_ptr<ManagedObject>& slot = m_registered[&entity][key];
    ManagedObjectPtr object = slot.lock();
    if (!object) {
        object = entity.make ? entity.make() : std::make_shared<ManagedObject>(entity);
        object->m_values = std::move(values);
        object->m_primaryKey = key;
        object->m_context = this;
        slot = object;
    }
    return object;
}

ManagedObjectPtr ObjectContext::existingObject(const EntityDescription& entity, qint64 primaryKey,
                                               std::optional<StoreError>* error) {
    if (error)
        error->reset();
    // The registry answers first, and an object with a pending delete reads as no object.
    if (const auto rows = m_registered.constFind(&entity); rows != m_registered.cend()) {
        if (const ManagedObjectPtr object = rows->value(primaryKey).lock())
            return object->m_deleted ? nullptr : object;
    }
    if (!hasLoadedStore()) {
        if (error)
            *error = StoreError(StoreError::Code::storeNotLoaded, QStringLiteral("The store is not loaded."));
        return nullptr;
    }
    ManagedObjectPtr found;
    // A key not in the store leaves found null with no error.
    auto failure = m_store->fetch(entity, primaryKey, [&](qint64 key, QList<QVariant>&& values) {
        found = registeredObject(entity, key, std::move(values));
    });
    if (failure && error)
        *error = std::move(*failure);
    return found;
}

void ObjectContext::mergeChangesFromStore(const QList<StoreRowChange>& changes) {
    // Registers a fresh object under the change's key, holding the change's values.
    const auto adopt = [this](const StoreRowChange& change, QHash<qint64, std::weak_ptr<ManagedObject>>& rows) {
        ManagedObjectPtr object =
            change.entity->make ? change.entity->make() : std::make_shared<ManagedObject>(*change.entity);
        object->m_values = change.values;
        object->m_primaryKey = change.primaryKey;
        object->m_context = this;
        rows.insert(change.primaryKey, object);
        return object;
    };
    for (const StoreRowChange& change : changes) {
        // Changes for entities outside this context's model are ignored.
        if (!change.entity || !m_model.entities.contains(change.entity))
            continue;
        QHash<qint64, std::weak_ptr<ManagedObject>>& rows = m_registered[change.entity];
        ManagedObjectPtr object = rows.value(change.primaryKey).lock();
        switch (change.kind) {
        case StoreRowChange::inserted:
            // An insert of a row already registered changes nothing.
            if (!object)
                note(adopt(change, rows), insertedNotice);
            break;
        case StoreRowChange::updated: {
            // A change with only some of the values cannot make a whole object, so an unregistered
            // row is then left alone.
            if (!object && change.values.size() == change.entity->attributes.size()) {
                // Nobody holds it: announced as a fresh object, so that lists keeping only keys follow.
                note(adopt(change, rows), updatedNotice);
                break;
            }
            if (!object || object->m_deleted)
                break;
            bool changed = false;
            for (int i = 0; i < object->m_values.size() && i < change.values.size(); ++i) {
                // Attribute i is bit i of both masks, so at most 64 attributes can be tracked.
                const quint64 bit = quint64(1) << i;
                if (!(change.attributes & bit) || (object->m_changedAttributes & bit))
                    continue; // unsaved changes in memory win
                // A value that turns from present to missing, or back, also counts as a change.
                if (object->m_values[i] != change.values[i] || object->m_values[i].isValid() != change.values[i].isValid()) {
                    object->m_values[i] = change.values[i];
                    changed = true;
                }
            }
            if (changed)
                note(object, updatedNotice);
            break;
        }
        case StoreRowChange::deleted:
            if (!object) {
                // Announced all the same (a key and no values), for lists that keep only keys.
                ManagedObjectPtr gone =
                    change.entity->make ? change.entity->make() : std::make_shared<ManagedObject>(*change.entity);
                gone->m_primaryKey = change.primaryKey;
                note(gone, deletedNotice);
                break;
            }
            // A deleted row leaves the registry and any pending update or delete, and the object
            // loses its context.
            rows.remove(change.primaryKey);
            m_updated.removeOne(object);
            m_deleted.removeOne(object);
            object->m_updated = false;
            object->m_deleted = false;
            note(object, deletedNotice);
            object->m_context = nullptr;
            break;
        }
    }
}
