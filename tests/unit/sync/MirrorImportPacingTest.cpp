// A large import shares the store with the app: it applies a segment in short transactions, each
// with how far the segment is applied, so a save made meanwhile goes after the transaction in hand,
// and an import cut short by a quit goes on where it stopped.
#include "MirrorFormat.h"
#include "MirrorTestSupport.h"
#include "QtPrinters.h"

#include <QSaveFile>
#include <gtest/gtest.h>

namespace {

constexpr qint64 baseTime = 1'700'000'000'000;

// Another device's folder, written as its mirror would.
struct SourceDevice {
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString folder;

    explicit SourceDevice(const QString& syncFolder)
        : folder(QDir(syncFolder).filePath(MirrorFormat::folderName() + QLatin1Char('/') + id)) {
        QDir().mkpath(folder);
        write(MirrorFormat::manifestName(),
              MirrorFormat::encodeManifest({id, QStringLiteral("elsewhere"), QStringLiteral("1"), 1}));
    }
    static QString chatId(int i) {
        return QUuid::createUuidV5(QUuid(QStringLiteral("{8f1d2c3b-5a69-4e7f-9b0a-1c2d3e4f5a6b}")), QString::number(i))
            .toString(QUuid::WithoutBraces);
    }
    // Chats 1..count, each with `answer` and its number; in a log each change has its sequence number.
    void writeChats(const MirrorFormat::SegmentName& name, int count, const QString& answer, qint64 time = baseTime) {
        QList<QByteArray> lines;
        for (int i = 1; i <= count; ++i) {
            MirrorFormat::Change change{name.snapshot ? 0 : i, QStringLiteral("PNContent"), chatId(i), time + i, false, {}};
            change.values.insert(QStringLiteral("prompt"), QStringLiteral("Imported %1").arg(i));
            change.values.insert(QStringLiteral("response"), answer.arg(i));
            change.values.insert(QStringLiteral("createdAt"), time + i);
            lines << MirrorFormat::encodeChange(change);
        }
        write(MirrorFormat::segmentFileName(name), MirrorFormat::encodeSegment(id, name, lines));
    }
    void write(const QString& file, const QByteArray& bytes) const {
        QSaveFile out(QDir(folder).filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        ASSERT_TRUE(out.commit());
    }
};

qint64 number(const QString& store, const QByteArray& sql, const QVariantList& values = {}) {
    SqliteDatabase db;
    qint64 value = -1;
    if (db.open(store, SqliteDatabase::OpenMode::existingOnly).ok())
        db.run(sql, values, [&](const SqlRow& row) { value = row.integer(0); });
    return value;
}

const QByteArray partialSql = QByteArrayLiteral("SELECT applied FROM mirror_partial WHERE device = ?");
const QByteArray progressSql = QByteArrayLiteral("SELECT seq FROM mirror_progress WHERE device = ?");

// id -> response of every chat, and the ids stored more than once.
QHash<QString, QString> storedChats(const QString& store, QStringList* duplicates) {
    SqliteDatabase db;
    QHash<QString, QString> chats;
    if (db.open(store, SqliteDatabase::OpenMode::existingOnly).ok())
        db.run(QByteArrayLiteral("SELECT id, response FROM PNContent"), {}, [&](const SqlRow& row) {
            if (chats.contains(row.text(0)))
                *duplicates << row.text(0);
            chats.insert(row.text(0), row.text(1));
        });
    return chats;
}

TEST(MirrorImportPacing, aSaveDuringALargeImportGoesBeforeTheImportEnds) {
    TestSandbox sandbox;
    const QString folder = sandbox.filePath(QStringLiteral("SyncFolder"));
    SourceDevice source(folder);
    constexpr int count = 6000;
    source.writeChats({false, 1, count}, count, QStringLiteral("Answer %1 from elsewhere"));

    Machine b(sandbox, QStringLiteral("b"));
    const QString store = b.controller->container().storeDescription().url;
    b.mirror().setFolder(folder);
    // The import has begun: its first transactions are in, with the segment's progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return number(store, partialSql, {source.id}) > 0; }, 60000));

    auto mine = b.context().insert<PNContent>();
    mine->setId(QUuid::createUuid());
    mine->setPrompt(QStringLiteral("Mine"));
    mine->setResponse(QStringLiteral("Saved while the import runs"));
    mine->setCreatedAt(QDateTime::currentDateTimeUtc());
    const auto error = b.context().save();
    ASSERT_FALSE(error.has_value()) << qPrintable(error->description());
    // The save did not wait for the import's end: most of the segment is still to apply.
    const qint64 appliedWhenSaved = number(store, partialSql, {source.id});
    EXPECT_GT(appliedWhenSaved, 0);
    EXPECT_LT(number(store, QByteArrayLiteral("SELECT count(*) FROM PNContent WHERE prompt LIKE 'Imported %'")), count);

    // And the import then ends whole, beside the saved chat.
    b.settle();
    EXPECT_EQ(number(store, progressSql, {source.id}), count);
    EXPECT_EQ(number(store, partialSql, {source.id}), -1);
    QStringList duplicates;
    const QHash<QString, QString> chats = storedChats(store, &duplicates);
    EXPECT_EQ(chats.size(), count + 1);
    EXPECT_EQ(chats.value(mine->id()->toString(QUuid::WithoutBraces)), QStringLiteral("Saved while the import runs"));
    EXPECT_EQ(chats.value(SourceDevice::chatId(count)), QStringLiteral("Answer %1 from elsewhere").arg(count));
    EXPECT_EQ(duplicates, QStringList());
}

// A quit in the middle of a snapshot: the next run applies the rest of it, and only the rest. A
// snapshot written again under the same name with other contents is applied from its start.
TEST(MirrorImportPacing, aQuitInsideASegmentGoesOnWhereItStopped) {
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "the snapshot written again meanwhile" : "the same snapshot");
        TestSandbox sandbox;
        const QString folder = sandbox.filePath(QStringLiteral("SyncFolder"));
        SourceDevice source(folder);
        constexpr int count = 3000;
        const MirrorFormat::SegmentName snapshot{true, 1, count};
        source.writeChats(snapshot, count, QStringLiteral("First answer %1"));

        const QString store = sandbox.filePath(QStringLiteral("b.sqlite"));
        const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
        qint64 applied = 0;
        {
            Machine b(store, device);
            b.mirror().setImportTransactionChanges(40);
            b.mirror().setFolder(folder);
            ASSERT_TRUE(QTest::qWaitFor([&] { return number(store, partialSql, {source.id}) > 0; }, 60000));
        } // quits: the import stops after the transaction in hand
        applied = number(store, partialSql, {source.id});
        ASSERT_GT(applied, 0) << "the import ended before the quit";
        ASSERT_LT(applied, count);
        EXPECT_EQ(number(store, progressSql, {source.id}), -1);
        QStringList duplicates;
        QHash<QString, QString> chats = storedChats(store, &duplicates);
        EXPECT_EQ(chats.size(), applied);
        for (int i = 1; i <= applied; ++i)
            EXPECT_EQ(chats.value(SourceDevice::chatId(i)), QStringLiteral("First answer %1").arg(i)) << i;

        QString expected = QStringLiteral("First answer %1");
        if (rewritten) {
            expected = QStringLiteral("Later answer %1");
            source.writeChats(snapshot, count, expected, baseTime + 1'000'000);
        }
        Machine again(store, device);
        again.attach(folder);
        EXPECT_EQ(number(store, progressSql, {source.id}), count);
        EXPECT_EQ(number(store, partialSql, {source.id}), -1);
        chats = storedChats(store, &duplicates);
        EXPECT_EQ(chats.size(), count);
        int wrong = 0;
        for (int i = 1; i <= count; ++i)
            wrong += chats.value(SourceDevice::chatId(i)) != expected.arg(i);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(duplicates, QStringList());
        EXPECT_TRUE(QTest::qWaitFor([&] { return indexWorkLeft(store) == 0; }, 120000));
        EXPECT_EQ(searchIndexFaults(store), QStringList());
    }
}

// Chats stored before the mirror kept its log go out when a folder is first chosen, each once,
// logged a few at a time.
TEST(MirrorImportPacing, recordsFromBeforeTheLogAreLoggedInShortTransactions) {
    TestSandbox sandbox;
    const QString folder = sandbox.filePath(QStringLiteral("SyncFolder"));
    QDir().mkpath(folder);
    constexpr int count = 500;
    Machine a(sandbox, QStringLiteral("a"));
    for (int i = 1; i <= count; ++i) {
        auto chat = a.context().insert<PNContent>();
        chat->setId(QUuid::createUuid());
        chat->setPrompt(QStringLiteral("Old chat %1").arg(i));
        chat->setResponse(QStringLiteral("Old answer %1").arg(i));
        chat->setCreatedAt(QDateTime::fromMSecsSinceEpoch(baseTime + i));
    }
    ASSERT_FALSE(a.context().save().has_value());
    // As an older version left them: no bookkeeping of the mirror.
    const QString store = a.controller->container().storeDescription().url;
    {
        SqliteDatabase db;
        // Waits while the store's worker indexes the chats.
        ASSERT_TRUE(db.openWorker(store, 20000).ok());
        ASSERT_TRUE(db.run(QByteArrayLiteral("DELETE FROM mirror_record")).ok());
        ASSERT_TRUE(db.run(QByteArrayLiteral("DELETE FROM mirror_outbox")).ok());
        ASSERT_TRUE(db.run(QByteArrayLiteral("DELETE FROM sqlite_sequence WHERE name = 'mirror_outbox'")).ok());
    }
    a.mirror().setImportTransactionChanges(7);
    a.attach(folder);
    EXPECT_EQ(number(store, QByteArrayLiteral("SELECT count(*) FROM mirror_record")), count);

    Machine b(sandbox, QStringLiteral("b"));
    b.attach(folder);
    EXPECT_EQ(b.contents(), a.contents());
    EXPECT_EQ(b.context().fetch<PNContent>().size(), count);
}

} // namespace
