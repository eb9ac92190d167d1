#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace {

QString indexHits(const QString& path, const QString& trigram) {
    return StoreFiles::sql(path, QStringLiteral("SELECT count(*) FROM PNContent_search WHERE PNContent_search MATCH '\"") +
                                     trigram + QStringLiteral("\"'"));
}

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
    ASSERT_EQ(StoreFiles::sql(path, version1), QString());
    {
        PersistenceController controller(path);
        HistoryListModel model(controller.viewContext(), path);
        model.setSearchText(QStringLiteral("été p"));
        ASSERT_TRUE(settle(model));
        EXPECT_EQ(listedTitles(model), QStringList{QStringLiteral("Old ÉTÉ prompt")});
        EXPECT_TRUE(indexedForSearch(controller));
    }
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("PRAGMA user_version")),
              QString::number(PersistenceController::managedObjectModel().version));
    // Indexed lower-cased, each text with its end marks.
    EXPECT_EQ(indexHits(path, QStringLiteral("été")), QStringLiteral("1"));
    EXPECT_EQ(indexHits(path, QStringLiteral("ÉTÉ")), QStringLiteral("0"));
    EXPECT_EQ(indexHits(path, QStringLiteral("nd\u0001")), QStringLiteral("1"));
}

TEST(HistoryIndex, FailedIndexingLeavesTheOlderStoreAsItWas) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    // A table in the way of the index's own tables makes the upgrade fail part-way.
    ASSERT_EQ(StoreFiles::sql(path, version1 + QStringLiteral("CREATE TABLE PNContent_search_data (x);")), QString());
    const QString schema = StoreFiles::sql(path, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"));
    ConsoleLines console;
    {
        PersistenceController controller(path);
        EXPECT_FALSE(controller.container().isLoaded());
    }
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("Unresolved error ")));
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")), schema);
    EXPECT_EQ(StoreFiles::sql(path, QStringLiteral("SELECT count(*) FROM PNContent")), QStringLiteral("2"));
}

TEST(HistoryIndex, FollowsInsertsUpdatesAndDeletes) {
    HistoryStore store;
    const PNContentPtr record = store.add({QStringLiteral("Alpha"), QStringLiteral("İNDEX")});
    store.save();
    ASSERT_TRUE(store.indexed());
    EXPECT_EQ(indexHits(store.path, QStringLiteral("alp")), QStringLiteral("1"));
    EXPECT_EQ(indexHits(store.path, QStringLiteral("i̇n")), QStringLiteral("1"));

    record->setPrompt(QStringLiteral("Omega"));
    store.save();
    ASSERT_TRUE(store.indexed());
    EXPECT_EQ(indexHits(store.path, QStringLiteral("alp")), QStringLiteral("0"));
    EXPECT_EQ(indexHits(store.path, QStringLiteral("ome")), QStringLiteral("1"));

    store.context().deleteObject(record);
    store.save();
    ASSERT_TRUE(store.indexed());
    EXPECT_EQ(indexHits(store.path, QStringLiteral("ome")), QStringLiteral("0"));
    EXPECT_EQ(indexHits(store.path, QStringLiteral("i̇n")), QStringLiteral("0"));
}

} // namespace
