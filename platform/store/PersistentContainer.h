#pragma once

#include "ObjectContext.h"
#include "PersistentStore.h"

#include <memory>

// Where a container's store lives and what is kept for mirroring it.
struct StoreDescription {
    QString url; // the SQLite file
    // The identity of the private cloud container the store would be mirrored to ("iCloud.…").
    QString cloudContainerIdentifier;
};

// A named object model with its one store and its main-thread context. The context is usable at
// once; saves and fetches reach the file only once loadPersistentStores() has succeeded.
//
// Mirroring seam: viewContext()'s didSave announces every saved insert, update and delete.
class PersistentContainer {
public:
    PersistentContainer(QString name, const ObjectModel& model);
    ~PersistentContainer();
    PersistentContainer(const PersistentContainer&) = delete;
    PersistentContainer& operator=(const PersistentContainer&) = delete;

    const QString& name() const { return m_name; }
    const ObjectModel& managedObjectModel() const { return m_model; }

    void setStoreDescription(StoreDescription description) { m_description = std::move(description); }
    const StoreDescription& storeDescription() const { return m_description; }

    // Opens (creating or upgrading) the described store. On failure the store stays unloaded, the
    // file untouched, and the error comes back; the context runs on without a store.
    std::optional<StoreError> loadPersistentStores();
    bool isLoaded() const { return m_store && m_store->isLoaded(); }
    // The loaded store; null before loading.
    PersistentStore* persistentStore() { return m_store.get(); }

    ObjectContext& viewContext() { return m_viewContext; }

    // The shared folder of an application group: "<XDG data dir>/<groupIdentifier>", made when
    // missing. None when there is no data location or the folder cannot be made.
    static std::optional<QString> containerURL(const QString& groupIdentifier);

private:
    QString m_name;
    const ObjectModel& m_model;
    StoreDescription m_description;
    std::unique_ptr<PersistentStore> m_store;
    ObjectContext m_viewContext;
};
