/*
 * Ties a model to one store file and to the view context. The context always points at the current
 * store or at nothing: it is detached before a store is replaced or the container goes away, and
 * reattached after each load. A failed load still attaches the store, unloaded, so the context's
 * saves and fetches report that it is not loaded.
 */
#include "PersistentContainer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

PersistentContainer::PersistentContainer(QString name, const ObjectModel& model)
    : m_name(std::move(name)), m_model(model), m_viewContext(model) {}

PersistentContainer::~PersistentContainer() {
    // Objects and models may still hold the context; it must not reach a closed store.
    m_viewContext.setPersistentStore(nullptr);
}

std::optional<StoreError> PersistentContainer::loadPersistentStores() {
    // Detached first because the next line destroys any previous store, which the context must not
    // keep pointing at.
    m_viewContext.setPersistentStore(nullptr);
    m_store = std::make_unique<PersistentStore>(m_model, m_description.url);
    std::optional<StoreError> error = m_store->load();
    // Attached whether or not the load succeeded.
    m_viewContext.setPersistentStore(m_store.get());
    return error;
}

std::optional<QString> PersistentContainer::containerURL(const QString& groupIdentifier) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A '/' would reach below the data folder, so only a single folder name is taken.
    if (base.isEmpty() || groupIdentifier.isEmpty() || groupIdentifier.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString folder = QDir(base).filePath(groupIdentifier);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}
