#include "PersistenceController.h"

#include "Console.h"
#include "PNContent.h"
#include "MirrorJournal.h"
#include "PNTemplate.h"
#include "SyncFolder.h"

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
    // Version 2 added the chats' search index; version 3 the sync mirror's bookkeeping; version 4
    // builds the index again with end marks (made once, by the step from 3, for any older file);
    // version 5 lets imports queue the records they write for the index.
    static const QList<const EntityDescription*> entities{&PNContent::entity(), &PNTemplate::entity()};
    static const ObjectModel model{storeName(),
                                   5,
                                   entities,
                                   {{2, MirrorJournal::schemaStatements(entities), true},
                                    {3, PNContent::searchIndexStatements(), true, QString::fromLatin1(PNContent::searchTable())},
                                    {4, PNContent::searchQueueStatements(), true}},
                                   {PNContent::searchDeferralStatements(), PNContent::searchCatchUpStatements(),
                                    PNContent::searchPendingQuery(), PNContent::searchMergeStep(),
                                    PNContent::retiredSearchQuery(), PNContent::retiredSearchStep(),
                                    PNContent::retiredSearchDrop()}};
    return model;
}

PersistenceController& PersistenceController::shared() {
    static PersistenceController controller(storeURL(groupIdentifier(), storeName()));
    static const bool following = [] {
        // The application's store mirrors through the folder the user chose, and follows a new choice.
        StoreMirror& mirror = controller.mirror();
        QObject::connect(&SyncFolder::shared(), &SyncFolder::pathChanged, &mirror,
                         [&mirror] { mirror.setFolder(SyncFolder::shared().path()); });
        mirror.setFolder(SyncFolder::shared().path());
        return true;
    }();
    Q_UNUSED(following);
    return controller;
}

PersistenceController::PersistenceController(const QString& storeURL, const QString& deviceId)
    : m_container(std::make_unique<PersistentContainer>(storeName(), managedObjectModel())) {
    m_container->setStoreDescription({storeURL, cloudContainerIdentifier()});
    // No stop and no retry: the program runs on, its saves fail and its fetches find nothing.
    if (const auto error = m_container->loadPersistentStores())
        Console::print(QStringLiteral("Unresolved error ") + error->description() + QStringLiteral(", ") +
                       error->details());
    m_mirror = std::make_unique<StoreMirror>(*m_container,
                                             deviceId.isEmpty() ? StoreMirror::deviceIdFromSettings() : deviceId);
}

PersistenceController::~PersistenceController() = default;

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
