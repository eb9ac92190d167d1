/*
 * Tests where PersistenceController puts its store and what happens when it cannot. The store path
 * is built from a group identifier and store name under the data directory, the container folder
 * is made on demand, and a saved store uses WAL journal mode. shared() gives one controller per
 * process, and a container that cannot be made ends the program with a fixed message, checked by a
 * death test.
 */
#include "PNContent.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>

TEST(PersistenceController, StoreFileLiesAtTheTopOfTheAppGroupContainer) {
    TestSandbox sandbox;
    const QString container = sandbox.filePath(QStringLiteral("data/group.app.penmoria"));
    EXPECT_EQ(PersistenceController::groupIdentifier(), QStringLiteral("group.app.penmoria"));
    EXPECT_TRUE(PersistenceController::cloudContainerIdentifier().startsWith(QStringLiteral("iCloud.")));
    ASSERT_FALSE(QFileInfo::exists(container));

    // storeURL makes the container as a side effect, hence the existence check before it and the
    // isDir check after.
    const QString url = PersistenceController::storeURL(PersistenceController::groupIdentifier(),
                                                        PersistenceController::storeName());
    EXPECT_EQ(url, container + QStringLiteral("/Penmoria.sqlite"));
    EXPECT_TRUE(QFileInfo(container).isDir()) << "made when missing";

    PersistenceController controller(url);
    controller.viewContext().insert<PNContent>()->setPrompt(QStringLiteral("hello"));
    ASSERT_FALSE(controller.viewContext().save().has_value());
    EXPECT_TRUE(QFileInfo(url).isFile());
    // wal shows the saved store was switched to write-ahead logging.
    EXPECT_EQ(StoreFiles::sql(url, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

TEST(PersistenceController, SharedIsMadeOnceInTheXdgContainer) {
    TestSandbox sandbox; // first use of shared() in this process happens here
    PersistenceController& first = PersistenceController::shared();
    PersistenceController& second = PersistenceController::shared();
    // Both calls give the same controller and context, and its loaded store lies in the sandbox's
    // container.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&first.viewContext(), &second.viewContext());
    EXPECT_EQ(first.container().storeDescription().url,
              sandbox.filePath(QStringLiteral("data/group.app.penmoria/Penmoria.sqlite")));
    EXPECT_TRUE(first.container().isLoaded());
}

TEST(PersistenceController, MissingContainerStopsTheProgram) {
    TestSandbox sandbox;
    // The data location sits under a plain file, so no folder can be made there, even by root.
    StoreFiles::write(sandbox.filePath(QStringLiteral("blocker")), "x");
    qputenv("XDG_DATA_HOME", sandbox.filePath(QStringLiteral("blocker/data")).toUtf8());
    // storeLocation reports a container it cannot make as no value, while storeURL prints and
    // stops the program.
    EXPECT_FALSE(PersistenceController::storeLocation(PersistenceController::groupIdentifier(),
                                                      PersistenceController::storeName())
                     .has_value());

    // Threadsafe death tests re-run the test binary for the child instead of forking the running
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child routes Console to stderr so EXPECT_DEATH can match the message; the escaped dot
    // matches a literal dot.
    EXPECT_DEATH(
        {
            Console::setSink([](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
            PersistenceController::storeURL(PersistenceController::groupIdentifier(),
                                            PersistenceController::storeName());
        },
        "Shared file container could not be created\\.");
}
