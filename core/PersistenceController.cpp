#include "PersistenceController.h"

#include "Console.h"
#include "PNContent.h"
#include "PNTemplate.h"

#include <QDir>

#include <cstdlib>

namespace {
const QString applicationGroupName = QStringLiteral("app.penmoria");
const QString iCloudContainerName = QStringLiteral("app.penmoria");
} // namespace

QString PersistenceController::groupIdentifier() { return QStringLiteral("group.") + applicationGroupName; }

QString PersistenceController::cloudContainerIdentifier() { return QStringLiteral("iCloud.") + iCloudContainerName; }

QString PersistenceController::storeName() { return QStringLiteral("Penmoria"); }

const ObjectModel& PersistenceController::managedObjectModel() {
    // Version 2 adds the chats' search index.
    static const ObjectModel model{storeName(),
                                   2,
                                   {&PNContent::entity(), &PNTemplate::entity()},
                                   {{1, PNContent::searchIndexStatements(), true}}};
    return model;
}

PersistenceController& PersistenceController::shared() {
    static PersistenceController controller(storeURL(groupIdentifier(), storeName()));
    return controller;
}

PersistenceController::PersistenceController(const QString& storeURL)
    : m_container(std::make_unique<PersistentContainer>(storeName(), managedObjectModel())) {
    m_container->setStoreDescription({storeURL, cloudContainerIdentifier()});
    // No stop and no retry: the program runs on, its saves fail and its fetches find nothing.
    if (const auto error = m_container->loadPersistentStores())
        Console::print(QStringLiteral("Unresolved error ") + error->description() + QStringLiteral(", ") +
                       error->details());
}

std::optional<QString> PersistenceController::storeLocation(const QString& groupIdentifier,
                                                            const QString& storeName) {
    const std::optional<QString> container = PersistentContainer::containerURL(groupIdentifier);
    if (!container)
        return std::nullopt;
    return QDir(*container).filePath(storeName + QStringLiteral(".sqlite"));
}

QString PersistenceController::storeURL(const QString& groupIdentifier, const QString& storeName) {
    if (std::optional<QString> location = storeLocation(groupIdentifier, storeName))
        return *location;
    Console::print(QStringLiteral("Shared file container could not be created."));
    std::abort();
}
