#pragma once

#include "PersistentContainer.h"
#include "StoreMirror.h"

#include <QString>
#include <memory>
#include <optional>

// The application's store: the object model "Penmoria" (entities PNContent and PNTemplate) kept in
// "Penmoria.sqlite" at the top of the app-group container, "<XDG data dir>/group.app.penmoria".
// One instance, made on first use and kept for the life of the process:
//
//   ObjectContext& context = PersistenceController::shared().viewContext();
//   auto record = context.insert<PNContent>();           // or insert<PNTemplate>()
//   if (auto error = context.save())
//       Console::print(error->description());
//   QList<PNContentPtr> newestFirst = context.fetch<PNContent>();
//   context.deleteObject(record);
//
// A store that fails to load is reported on the console and the program runs on without it.
// A missing app-group container stops the program. Changes in memory win over stored values.
class PersistenceController {
public:
    static QString groupIdentifier();          // "group.app.penmoria"
    static QString cloudContainerIdentifier(); // "iCloud.app.penmoria", kept for mirroring
    static QString storeName();                // "Penmoria", the object model's name

    static PersistenceController& shared();

    // A controller over the store file at storeURL (tests give a file in a temp dir), mirrored as the
    // device `deviceId` (by default this machine's, from the settings) once a sync folder is set.
    explicit PersistenceController(const QString& storeURL, const QString& deviceId = QString());
    ~PersistenceController();

    PersistentContainer& container() { return *m_container; }
    ObjectContext& viewContext() { return m_container->viewContext(); }
    StoreMirror& mirror() { return *m_mirror; }

    static const ObjectModel& managedObjectModel();

    // "<app-group container>/<storeName>.sqlite"; none when the container cannot be made.
    static std::optional<QString> storeLocation(const QString& groupIdentifier, const QString& storeName);
    // As storeLocation, but a missing container stops the program with
    // "Shared file container could not be created."
    static QString storeURL(const QString& groupIdentifier, const QString& storeName);

private:
    std::unique_ptr<PersistentContainer> m_container;
    std::unique_ptr<StoreMirror> m_mirror;
};
