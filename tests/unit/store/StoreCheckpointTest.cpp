#include "PNContent.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// SQLite's default: a save past this many frames in the log asks for a checkpoint.
constexpr qint64 checkpointFrames = 1000;

// ~80 KB of answer per save: about two dozen pages in the log each time.
QString response(int i) { return QString::number(i) + QString(80000, QChar(u'a' + i % 26)); }

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); } // 0 when absent

qint64 frameBytes(const QString& file) {
    return StoreFiles::sql(file, QStringLiteral("PRAGMA page_size")).toLongLong() + 24;
}

// Frames in the log and frames of it copied into the file, as the log's shared index holds them
// (its layout: sqlite.org/walformat.html).
struct LogState {
    quint32 frames = 0;
    quint32 copied = 0;
};
LogState logState(const QString& file) {
    const QByteArray index = StoreFiles::bytes(file + QStringLiteral("-shm"));
    LogState state;
    if (index.size() >= 100) {
        std::memcpy(&state.frames, index.constData() + 16, sizeof state.frames);
        std::memcpy(&state.copied, index.constData() + 96, sizeof state.copied);
    }
    return state;
}

// Saves answers first..first+count-1, one per save; returns the largest the log file grew.
qint64 saveAnswers(ObjectContext& context, const QString& file, int first, int count) {
    qint64 largestLog = 0;
    for (int i = first; i < first + count; ++i) {
        auto record = context.insert<PNContent>();
        record->setPrompt(QString::number(i));
        record->setResponse(response(i));
        record->setCreatedAt(QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC));
        const std::optional<StoreError> error = context.save();
        EXPECT_FALSE(error.has_value()) << "save " << i << ": " << error->description().toStdString();
        largestLog = std::max(largestLog, fileSize(file + QStringLiteral("-wal")));
    }
    return largestLog;
}

void expectAllAnswers(const QString& file, int count) {
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    PersistenceController reopened(file);
    const QList<PNContentPtr> records = reopened.viewContext().fetch<PNContent>();
    ASSERT_EQ(records.size(), count);
    for (int i = 0; i < count; ++i) {
        const PNContentPtr& record = records[count - 1 - i]; // newest first
        ASSERT_EQ(record->prompt(), QString::number(i));
        ASSERT_EQ(record->response(), response(i)) << "answer " << i;
    }
}

} // namespace

TEST(StoreCheckpoint, LogIsCopiedBackWhileOpenAndEverySaveSurvivesReopening) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    const int count = 400; // about ten thresholds' worth of frames
    {
        PersistenceController controller(file);
        const qint64 largestLog = saveAnswers(controller.viewContext(), file, 0, count);
        const qint64 frame = frameBytes(file);
        // Without checkpoints the log would hold every frame written (~40 MB); the slack is for
        // saves made while a checkpoint runs.
        EXPECT_LT(largestLog, 4 * checkpointFrames * frame);
        EXPECT_GT(fileSize(file), qint64(count) * 80000 / 2) << "pages copied into the file while it is open";
    }
    // Closing copied the rest back and removed the log.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    expectAllAnswers(file, count);
}

TEST(StoreCheckpoint, LogPastTheThresholdIsCopiedInTheBackgroundAndThenReused) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    const QString log = file + QStringLiteral("-wal");
    PersistenceController controller(file);
    ObjectContext& context = controller.viewContext();
    const qint64 frame = frameBytes(file);
    const qint64 sizeBefore = fileSize(file);
    int saved = 0;
    // Just past the threshold, well short of where a save would copy the log itself.
    while (saved < 200 && fileSize(log) < checkpointFrames * frame * 11 / 10)
        saveAnswers(context, file, saved++, 1);
    ASSERT_GE(fileSize(log), checkpointFrames * frame * 11 / 10) << "SQLite copied the log at commit";
    ASSERT_LT(fileSize(log), 2 * checkpointFrames * frame);

    // No further save: only the worker can copy the pages into the file, and it copies them all.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const LogState state = logState(file);
            return state.frames >= checkpointFrames && state.copied == state.frames;
        },
        10000))
        << logState(file).copied << " of " << logState(file).frames << " frames copied";
    EXPECT_GT(fileSize(file) - sizeBefore, qint64(saved) * 80000 / 2);

    const qint64 logSize = fileSize(log);
    saveAnswers(context, file, saved++, 1);
    EXPECT_EQ(fileSize(log), logSize) << "the next save writes at the start of the copied log";
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT count(*) FROM PNContent")), QString::number(saved));
}

TEST(StoreCheckpoint, LogHeldBackByAReaderIsCopiedOnceItLetsGo) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    {
        PersistenceController controller(file);
        ObjectContext& context = controller.viewContext();
        saveAnswers(context, file, 0, 1);

        // Another program keeps reading an old snapshot: no frame after it can be copied back.
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &reader), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM PNContent;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const qint64 heldBack = saveAnswers(context, file, 1, 120);
        const qint64 frame = frameBytes(file);
        EXPECT_GT(heldBack, 2 * checkpointFrames * frame) << "the log grows while held back";
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);

        // Later saves, more than twice what the log held, copy it and then reuse it.
        const qint64 after = saveAnswers(context, file, 121, 300);
        EXPECT_LT(after, heldBack + checkpointFrames * frame);
    }
    expectAllAnswers(file, 421);
}
