/*
 * Tests of the full-text index kept beside the chat records. A store from before the index is
 * indexed when it is opened, and the upgrade is undone whole when indexing fails. An index in the
 * version-3 layout is set aside at the upgrade and removed once the new one is built, and the
 * index follows every insert, update and delete. Each test reads the store file directly through
 * StoreFiles::sql, mostly via indexHits, to see what the index holds.
 */
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts the records whose index entry holds the given text as one quoted phrase, returned as text
// such as "1". The text is pasted between double quotes unescaped, so callers pass only text
// without a double quote.
QString indexHits(const QString& path, const QString& trigram) {
    return StoreFiles::sql(path, QStringLiteral("SELECT count(*) FROM PNContent_search WHERE PNContent_search MATCH '\"") +
                                     trigram + QStringLiteral("\"'"));
}

// A store at user_version 1 with no search tables and two records, one with a NULL response. Its
// upper-case prompt lets the tests check that indexing lower-cases.
const QString version1 = QStringLiteral(
    "CREATE TABLE PNContent (pk INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, prompt TEXT, response TEXT, "
    "createdAt INTEGER);"
    "CREATE INDEX PNContent_by_createdAt ON PNContent (createdAt);"
    "CREATE TABLE PNTemplate (pk INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, title TEXT, prompt TEXT, "
    "createdAt INTEGER);"
    "CREATE INDEX PNTemplate_by_createdAt ON PNTemplate (createdAt);"
    "INSERT INTO PNContent (prompt, response, createdAt) VALUES ('Old ÉTÉ prompt', 'old answer', 1), "
    "('second', NULL, 2);"
    "PRAGMA user_version = 1;");

TEST(HistoryIndex, OlderStoreIsIndexedOnceWhenOpened) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    // An empty result is what these tests take as a script that ran without error.
    ASSERT_EQ(StoreFiles::sql(path, version1), QString());
    {
        PersistenceController controller(path);
        HistoryListModel model(controller.viewContext(), path);
        // The lower-case search spans the space and still finds the upper-case prompt, so matching
        // ignores case across words.
        model.setSearchText(QStringLiteral("été p"));
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(listedTitles(model), QStringList{QStringLiteral("Old ÉTÉ prompt")});
        EXPECT_TRUE(indexedForSearch(controller));
    }
    // Read after the controller is gone: the upgrade must have been written to the file, not only
    // held in memory.
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("PRAGMA user_version")),
              QString::number(PersistenceController::managedObjectModel().version));
    // Indexed lower-cased, each text with its end marks.
    EXPECT_EQ(indexHits(path, QStringLiteral("été")), QStringLiteral("1"));
    // The index holds lowered text and its matching does not fold case, so the upper-case trigram
    // finds nothing.
    EXPECT_EQ(indexHits(path, QStringLiteral("ÉTÉ")), QStringLiteral("0"));
    // The end mark U+0001 follows each text's last characters: "second" ends in "nd", and only
    // that record has it, so the count is 1.
    EXPECT_EQ(indexHits(path, QStringLiteral("nd\u0001")), QStringLiteral("1"));
}

TEST(HistoryIndex, FailedIndexingLeavesTheOlderStoreAsItWas) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    // A table in the way of the index's own tables makes the upgrade fail part-way.
    ASSERT_EQ(StoreFiles::sql(path, version1 + QStringLiteral("CREATE TABLE PNContent_search_data (x);")), QString());
    // Snapshot of every schema entry, compared after the failed open to show nothing was left
    // half-made.
    const QString schema = StoreFiles::sql(path, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"));
    ConsoleLines console;
    {
        PersistenceController controller(path);
        // The blocking table makes the open fail, so the container reports that the store did not
        // load.
        EXPECT_FALSE(controller.container().isLoaded());
    }
    // The failure is logged exactly once, as one console line.
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("Unresolved error ")));
    // The version, the schema and both records are as before, so the upgrade runs all or nothing.
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")), schema);
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("SELECT count(*) FROM PNContent")), QStringLiteral("2"));
}

// What version 3 kept: an index without end marks, and triggers that indexed inside every save.
const QString version3Index = QStringLiteral(
    "DROP TRIGGER PNContent_search_insert; DROP TRIGGER PNContent_search_delete; DROP TRIGGER PNContent_search_update;"
    "DROP TABLE PNContent_search; DROP TABLE PNContent_search_queue; DROP TABLE IF EXISTS PNContent_search_removed;"
    "CREATE VIRTUAL TABLE PNContent_search USING fts5(prompt, response, content='', detail=none, "
    "tokenize='trigram case_sensitive 1');"
    "INSERT INTO PNContent_search (rowid, prompt, response) SELECT pk, lower(prompt), lower(response) FROM PNContent;"
    "CREATE TRIGGER PNContent_search_insert AFTER INSERT ON PNContent BEGIN INSERT INTO PNContent_search (rowid, "
    "prompt, response) VALUES (new.pk, unicode_lower(new.prompt), unicode_lower(new.response)); END;"
    "PRAGMA user_version = 3;");

TEST(HistoryIndex, IndexOfVersionThreeIsSetAsideAtTheUpgradeAndTakenApartAfterwards) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    // The loop runs from 0 to count inclusive, giving 401 records: record 0 is the one with the
    // accented prompt, and 1 to 400 are numbered chats.
    constexpr int count = 400;
    {
        PersistenceController controller(path);
        for (int i = 0; i <= count; ++i) {
            auto chat = controller.viewContext().insert<PNContent>();
            chat->setId(QUuid::createUuid());
            chat->setPrompt(i ? QStringLiteral("Chat %1").arg(i) : QStringLiteral("Old ÉTÉ prompt"));
            // Each numbered answer repeats its sentence 40 times, so each holds "ber" many times
            // but must still count once in the index.
            chat->setResponse(i ? QStringLiteral("Answer number %1 ").arg(i).repeated(40) : QStringLiteral("old answer"));
            // One minute apart, so a higher i is a newer record.
            chat->setCreatedAt(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + i * 60'000));
        }
        // save returns an error only on failure; no value means the records are stored.
        ASSERT_FALSE(controller.viewContext().save().has_value());
        ASSERT_TRUE(indexedForSearch(controller));
    }
    // Replaces the current index with the version-3 layout and sets the version back to 3, so the
    // next open must upgrade it.
    ASSERT_EQ(StoreFiles::sql(path, version3Index), QString());
    const QString records = QStringLiteral("SELECT pk, id, prompt, response, createdAt FROM PNContent ORDER BY pk");
    // The records as stored before the upgrade, compared afterwards to show that reindexing leaves
    // them untouched.
    const QString before = StoreFiles::sql(path, records);
    ASSERT_EQ(StoreFiles::sql(path, QStringLiteral("SELECT count(*) FROM PNContent")), QString::number(count + 1));
    // Counts the tables the upgrade sets aside; none may remain once the old index is taken apart.
    const QString retired =
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name GLOB 'PNContent_search_retired*'");

    {
        PersistenceController controller(path);
        ASSERT_TRUE(controller.container().isLoaded());
        HistoryListModel model(controller.viewContext(), path);
        // Sorted so the comparison does not depend on the order in which rows arrive.
        const auto search = [&](const QString& text) {
            model.setSearchText(text);
            EXPECT_TRUE(settle(model));
            QStringList titles = listedTitles(model);
            titles.sort();
            return titles;
        };
        // "chat 12" is found in Chat 12 and Chat 120 to 129, but not in Chat 112, where "chat " is
        // followed by "112".
        const QStringList chat12{QStringLiteral("Chat 12"), QStringLiteral("Chat 120"), QStringLiteral("Chat 121"),
                                 QStringLiteral("Chat 122"), QStringLiteral("Chat 123"), QStringLiteral("Chat 124"),
                                 QStringLiteral("Chat 125"), QStringLiteral("Chat 126"), QStringLiteral("Chat 127"),
                                 QStringLiteral("Chat 128"), QStringLiteral("Chat 129")};
        // Exact while the old index is taken apart and the new one built, and once both are done.
        EXPECT_EQ(search(QStringLiteral("été p")), QStringList{QStringLiteral("Old ÉTÉ prompt")});
        EXPECT_EQ(search(QStringLiteral("chat 12")), chat12);
        // Waits, up to the given 60000, until indexing is done, which also ends the removal of the
        // set-aside tables.
        EXPECT_TRUE(indexedForSearch(controller, 60000));
        EXPECT_EQ(StoreFiles::sql(path, retired), QStringLiteral("0"));
        EXPECT_EQ(search(QStringLiteral("été p")), QStringList{QStringLiteral("Old ÉTÉ prompt")});
        EXPECT_EQ(search(QStringLiteral("chat 12")), chat12);
        // The trailing space keeps "Answer number 40 " out: only the 400th answer holds "number
        // 400 ".
        EXPECT_EQ(search(QStringLiteral("number 400 ")), QStringList{QStringLiteral("Chat 400")});
    }
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("PRAGMA user_version")),
              QString::number(PersistenceController::managedObjectModel().version));
    EXPECT_EQ(StoreFiles::sql(path, records), before);
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The new index: lower-cased, with end marks, every record once.
    EXPECT_EQ(indexHits(path, QStringLiteral("été")), QStringLiteral("1"));
    // Only "Old ÉTÉ prompt" ends in "pt", so the end-marked trigram finds exactly one record.
    EXPECT_EQ(indexHits(path, QStringLiteral("pt\u0001")), QStringLiteral("1"));
    // Every numbered answer holds "number", but record 0's "old answer" does not, so 400 records.
    EXPECT_EQ(indexHits(path, QStringLiteral("ber")), QString::number(count));
}

TEST(HistoryIndex, FollowsInsertsUpdatesAndDeletes) {
    HistoryStore store;
    // "İNDEX" lowers to "i", a combining dot above, then "ndex", which gives the index the
    // three-character trigram searched below.
    const PNContentPtr record = store.add({QStringLiteral("Alpha"), QStringLiteral("İNDEX")});
    store.save();
    ASSERT_TRUE(store.indexed());
    EXPECT_EQ(indexHits(store.path, QStringLiteral("alp")), QStringLiteral("1"));
    EXPECT_EQ(indexHits(store.path, QStringLiteral("i̇n")), QStringLiteral("1"));

    // The update must remove the old prompt's entry as well as add the new one.
    record->setPrompt(QStringLiteral("Omega"));
    store.save();
    ASSERT_TRUE(store.indexed());
    EXPECT_EQ(indexHits(store.path, QStringLiteral("alp")), QStringLiteral("0"));
    EXPECT_EQ(indexHits(store.path, QStringLiteral("ome")), QStringLiteral("1"));

    store.context().deleteObject(record);
    store.save();
    ASSERT_TRUE(store.indexed());
    EXPECT_EQ(indexHits(store.path, QStringLiteral("ome")), QStringLiteral("0"));
    // The delete removes the answer's entry too, not only the prompt's.
    EXPECT_EQ(indexHits(store.path, QStringLiteral("i̇n")), QStringLiteral("0"));
}

} // namespace
