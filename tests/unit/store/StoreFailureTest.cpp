/*
 * Exercises two ways the store layer can fail and checks what survives afterwards. The first test
 * makes a save fail inside its transaction by installing an SQLite trigger from a separate
 * connection. It then checks that the context still holds every pending insert and delete, that
 * the file rolled back, and that a retry after the trigger is dropped writes everything. The
 * second test runs a table of broken store files through the controller and checks its single
 * console line. It also checks that saves and fetches are refused, that the file and its folder
 * stay untouched, and that a fresh container reports the expected error code.
 */
#include "PNContent.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

// The first save must succeed so that "to delete" has a row in the file; otherwise the later
// delete would only drop an unsaved insert and never touch SQLite.
TEST(StoreFailure, FailedSaveKeepsEveryPendingChangeAndWritesNothing) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController controller(file);
    ObjectContext& context = controller.viewContext();
    auto doomed = addContent(context, QStringLiteral("to delete"));
    ASSERT_FALSE(context.save().has_value());

    // Another program refuses inserts for a while.
    ASSERT_EQ(StoreFiles::sql(file, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PNContent "
                                                   "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")),
              QString());
    // Both a delete and an insert go into the failing save, so the check covers rolling back a
    // statement that did run (the delete) as well as the one the trigger aborts.
    context.deleteObject(doomed);
    auto answer = addContent(context, QStringLiteral("answer"));

    // The message given to RAISE(ABORT) travels into the error description, which is what the
    // check below looks for.
    const std::optional<StoreError> error = context.save();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), StoreError::Code::saveFailed);
    EXPECT_TRUE(error->description().contains(QStringLiteral("disk says no"))) << error->description().toStdString();
    EXPECT_TRUE(context.hasChanges());
    EXPECT_TRUE(answer->isInserted());
    // A primary key of 0 means the insert never received a row id, so the failed transaction left
    // the object in its state from before the save.
    EXPECT_EQ(answer->primaryKey(), 0);
    EXPECT_TRUE(doomed->isDeleted());
    // Read on its own connection, the file still holds the deleted row, so the pending delete was
    // not applied on disk.
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT prompt FROM PNContent")), QStringLiteral("to delete"))
        << "the delete in the failed transaction was rolled back in the file";
    // The fetch merges pending changes: the deleted record is hidden and the unsaved insert shows,
    // although the file holds the opposite.
    EXPECT_EQ(context.fetch<PNContent>(), QList<PNContentPtr>{answer});

    ASSERT_EQ(StoreFiles::sql(file, QStringLiteral("DROP TRIGGER refuse")), QString());
    // The retry saves the same pending set without the caller re-adding anything, leaving only
    // "answer" in the file.
    ASSERT_FALSE(context.save().has_value());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT prompt FROM PNContent")), QStringLiteral("answer"));
}

namespace {

// One broken-store scenario: a label for the trace, a function that builds the bad file at the
// given path, and the code a direct load must report.
struct BadFile {
    const char* name;
    std::function<void(const QString& path)> make;
    StoreError::Code code;
};

} // namespace

TEST(StoreFailure, UnloadableStoreIsReportedLeftUntouchedAndRunsOnWithoutSaving) {
    const BadFile cases[] = {
        {"text, not a database",
         [](const QString& path) { StoreFiles::write(path, QByteArray(8192, 'x')); },
         StoreError::Code::notADatabase},
        {"database header, damaged body",
         [](const QString& path) {
             // A real SQLite header followed by filler bytes passes a check of the header alone,
             // so the store must still reject it as not a database when it reads further.
             StoreFiles::write(path, QByteArray("SQLite format 3", 16) + QByteArray(4080, char(0xA5)));
         },
         StoreError::Code::notADatabase},
        {"newer schema",
         [](const QString& path) {
             // The extra table and a user_version above the model's own make a file that opens as
             // SQLite but is newer than the model can read.
             StoreFiles::sql(path, QStringLiteral("CREATE TABLE future (x); PRAGMA user_version = 99;"));
         },
         StoreError::Code::incompatibleVersion},
        {"a folder in its place", [](const QString& path) { QDir().mkpath(path); }, StoreError::Code::cannotOpen},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        TestSandbox sandbox;
        const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
        // The bad file is made before the snapshot, so the final comparison covers every byte it
        // had.
        c.make(file);
        const QByteArray before = StoreFiles::bytes(file);
        const QStringList filesBefore = QDir(sandbox.path()).entryList(QDir::Files);

        ConsoleLines console;
        PersistenceController controller(file);
        // Exactly one console line: the controller reports the load failure once instead of
        // throwing.
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("Unresolved error The store ")))
            << console.lines()[0].toStdString();
        EXPECT_TRUE(console.lines()[0].contains(QStringLiteral("path = ") + file))
            << console.lines()[0].toStdString();

        ObjectContext& context = controller.viewContext();
        EXPECT_FALSE(context.hasLoadedStore());
        // An insert is still accepted with no store loaded; it fails only at save time, and the
        // object stays inserted for a later save.
        auto record = addContent(context, QStringLiteral("never stored"));
        const std::optional<StoreError> error = context.save();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code(), StoreError::Code::storeNotLoaded);
        EXPECT_FALSE(error->description().isEmpty());
        EXPECT_TRUE(record->isInserted()) << "kept for a later save";

        std::optional<StoreError> fetchError;
        // Fetch returns an empty list instead of failing, and reports the problem through the
        // optional out-parameter.
        EXPECT_TRUE(context.fetch<PNContent>(&fetchError).isEmpty());
        EXPECT_TRUE(fetchError.has_value());

        EXPECT_EQ(StoreFiles::bytes(file), before) << "never overwritten";
        // Comparing the folder listing catches any journal or sidecar file created beside the
        // store.
        EXPECT_EQ(QDir(sandbox.path()).entryList(QDir::Files), filesBefore) << "nothing written beside it";

        // A second try (the next launch) reports the same reason.
        PersistentContainer again(QStringLiteral("Penmoria"), PersistenceController::managedObjectModel());
        again.setStoreDescription({file, {}});
        const std::optional<StoreError> load = again.loadPersistentStores();
        ASSERT_TRUE(load.has_value());
        EXPECT_EQ(load->code(), c.code);
        EXPECT_EQ(StoreFiles::bytes(file), before);
    }
}
