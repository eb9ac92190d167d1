/*
 * Checks how the store separates committing a save from waiting for the disk. A save given a
 * callback returns as soon as the transaction commits. The sync to disk then happens on the
 * store's worker, which reports back on the saving thread on a later event-loop turn; a save with
 * no callback syncs on the caller's own thread. DiskSyncs counts syncs made on the watched thread
 * and can make log syncs fail; the fixture resets the failure in TearDown.
 */
#include "DiskSyncs.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A save that leaves the wait for the disk to the store's worker, and what it heard back.
struct LaterSave {
    // The save's immediate result, which covers only the commit.
    std::optional<StoreError> committed;
    bool heard = false;
    // The disk result passed to the callback; empty means the sync succeeded.
    std::optional<StoreError> onDisk;
    // The thread the callback ran on, used to check the report came back to the saving thread.
    QThread* heardOn = nullptr;

    // The callback captures this; the lifetime test destroys both this object and the context
    // before the report arrives, and relies on a report for a context that is gone being dropped.
    explicit LaterSave(ObjectContext& context) {
        committed = context.save([this](std::optional<StoreError> error) {
            heard = true;
            onDisk = std::move(error);
            heardOn = QThread::currentThread();
        });
    }
    // Spins the event loop for up to 5000 ms, because the report only arrives as a queued event.
    bool waitUntilHeard() { return QTest::qWaitFor([this] { return heard; }, 5000); }
};

class StoreSync : public ::testing::Test {
protected:
    // One save before watching starts makes the log file and the first syncs exist, so later
    // counts measure only the test's own saves.
    void SetUp() override {
        // The log exists and the connection has made its first syncs (the folder's among them).
        addContent(context(), QStringLiteral("first"));
        ASSERT_FALSE(context().save().has_value());
        DiskSyncs::watchThisThread();
    }
    // Restores normal log syncs so that a test making them fail cannot affect the next one.
    void TearDown() override { DiskSyncs::failLogSyncs(false); }

    ObjectContext& context() { return controller.viewContext(); }
    QString prompts() { return StoreFiles::sql(file, QStringLiteral("SELECT prompt FROM PNContent ORDER BY pk")); }

    // Declared before file and controller so members initialise in order: the sandbox, then its
    // path, then the controller that opens it.
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController controller{file};
};

} // namespace

TEST_F(StoreSync, SaveCommitsAtOnceAndHearsOfTheDiskLaterWithoutSyncingOnItsThread) {
    addContent(context(), QStringLiteral("later"));
    LaterSave save(context());

    EXPECT_FALSE(save.committed.has_value());
    // Zero syncs on this thread: the commit did not wait for the disk.
    EXPECT_EQ(DiskSyncs::onWatchedThread(), 0);
    EXPECT_FALSE(save.heard) << "told on a later turn, not inside the save";
    // Committed: another connection reads it at once.
    EXPECT_EQ(prompts(), QStringLiteral("first|later"));

    ASSERT_TRUE(save.waitUntilHeard());
    EXPECT_FALSE(save.onDisk.has_value());
    // The report comes back on the test's thread even though the sync ran on the worker.
    EXPECT_EQ(save.heardOn, QThread::currentThread());
    EXPECT_EQ(DiskSyncs::onWatchedThread(), 0);

    // A save that asks for nothing else still waits for the disk itself.
    addContent(context(), QStringLiteral("plain"));
    ASSERT_FALSE(context().save().has_value());
    // Without a callback the save syncs on this thread, so the counter rises.
    EXPECT_GE(DiskSyncs::onWatchedThread(), 1);
    EXPECT_EQ(prompts(), QStringLiteral("first|later|plain"));
}

TEST_F(StoreSync, LogThatCannotReachTheDiskIsReportedAsAFailedSave) {
    // Only log syncs fail; the commit still succeeds, and the failure arrives through the
    // callback.
    DiskSyncs::failLogSyncs(true);
    addContent(context(), QStringLiteral("later"));
    LaterSave save(context());
    ASSERT_FALSE(save.committed.has_value());
    ASSERT_TRUE(save.waitUntilHeard());

    ASSERT_TRUE(save.onDisk.has_value());
    EXPECT_EQ(save.onDisk->code(), StoreError::Code::saveFailed);
    EXPECT_TRUE(save.onDisk->description().startsWith(QStringLiteral("The store could not be saved: ")))
        << save.onDisk->description().toStdString();
    // The error's userInfo carries the store path under the "path" key.
    EXPECT_EQ(save.onDisk->userInfo().value(QStringLiteral("path")).toString(), file);
}

TEST_F(StoreSync, NoChangesAreHeardOfOnALaterTurnToo) {
    // Even with nothing to save, the callback still fires on a later turn, with no error.
    LaterSave save(context());
    EXPECT_FALSE(save.committed.has_value());
    EXPECT_FALSE(save.heard);
    ASSERT_TRUE(save.waitUntilHeard());
    EXPECT_FALSE(save.onDisk.has_value());
}

TEST(StoreSyncLifetime, ControllerGoneRightAfterTheSaveWaitsForTheDiskAndKeepsTheAnswer) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    {
        // The controller is destroyed while the disk wait for this save may still be running.
        PersistenceController controller(file);
        addContent(controller.viewContext(), QStringLiteral("last words"));
        const LaterSave save(controller.viewContext());
        ASSERT_FALSE(save.committed.has_value());
    }
    QCoreApplication::processEvents(); // a report queued to a context gone is dropped, not delivered
    // The committed row is in the file no matter when the controller went away.
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT prompt FROM PNContent")), QStringLiteral("last words"));
}
