// Records written by a connection that defers its indexing (the mirror's imports) wait in a queue:
// a search finds them meanwhile, the catch-up indexes them later, and edits and deletions in
// between keep the index exact.
#include "DeferredIndexer.h"
#include "HistoryListModel.h"
#include "IndexedForSearch.h"
#include "MirrorTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList searched(HistoryListModel& model, const QString& text) {
    model.setSearchText(text);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (model.canFetchMore({}))
                model.fetchMore({});
            return model.content() != HistoryListModel::Content::loading && model.isSearchDone();
        },
        10000));
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        model.data(index, HistoryListModel::loadedRole);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.data(index, HistoryListModel::loadedRole).toBool(); }, 5000));
        titles << model.data(index, HistoryListModel::titleRole).toString();
    }
    titles.sort();
    return titles;
}

TEST(SearchQueue, queuedRecordsAreFoundAndIndexedLaterWithTheirEdits) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController controller(path, QUuid::createUuid().toString(QUuid::WithoutBraces));
    int created = 0;
    const auto chat = [&](const QString& prompt, const QString& response) {
        auto record = controller.viewContext().insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(prompt);
        record->setResponse(response);
        record->setCreatedAt(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + ++created));
        ASSERT_FALSE(controller.viewContext().save());
    };
    chat(QStringLiteral("Local alpha"), QStringLiteral("first local answer"));
    chat(QStringLiteral("Local beta"), QStringLiteral("second local answer"));
    ASSERT_TRUE(indexedForSearch(controller)); // by the store's worker
    ASSERT_EQ(indexWorkLeft(path), 0);

    SqliteDatabase importer, local;
    ASSERT_TRUE(importer.open(path).ok());
    ASSERT_TRUE(local.open(path).ok());
    importer.pollWhileBusy(5000);
    local.pollWhileBusy(5000);
    importer.setIndexingDeferred(true);
    const auto run = [](SqliteDatabase& db, const QByteArray& sql) {
        const SqlStatus status = db.run(sql);
        ASSERT_TRUE(status.ok()) << sql.constData() << ": " << qPrintable(status.message);
    };
    // An import: new records, an edit of an indexed one, an edit of one it queued.
    for (const char* name : {"Gamma", "Delta", "Epsilon"})
        run(importer, QByteArray("INSERT INTO PNContent (id, prompt, response, createdAt) VALUES ('") + name +
                          QByteArray("', 'Imported ") + name + QByteArray("', 'ÜBER answer', 1700000001000)"));
    run(importer, "UPDATE PNContent SET prompt = 'Local beta renamed Zeta' WHERE prompt = 'Local beta'");
    run(importer, "UPDATE PNContent SET response = 'delta changed twice' WHERE id = 'Delta'");
    // Then local saves: an edit and a deletion of queued records, a deletion of an indexed one.
    run(local, "UPDATE PNContent SET prompt = 'Imported Gamma edited here' WHERE id = 'Gamma'");
    run(local, "DELETE FROM PNContent WHERE id = 'Epsilon'");
    run(local, "DELETE FROM PNContent WHERE prompt = 'Local alpha'");
    EXPECT_EQ(queuedForIndex(path), 3);
    EXPECT_EQ(searchIndexFaults(path), QStringList());

    const QList<std::pair<QString, QStringList>> searches{
        {QStringLiteral("zeta"), {QStringLiteral("Local beta renamed Zeta")}},
        {QStringLiteral("über"), {QStringLiteral("Imported Gamma edited here")}},
        {QStringLiteral("changed tw"), {QStringLiteral("Imported Delta")}},
        {QStringLiteral("imported"), {QStringLiteral("Imported Delta"), QStringLiteral("Imported Gamma edited here")}},
        {QStringLiteral("al"), {QStringLiteral("Local beta renamed Zeta")}},
        {QStringLiteral("alpha"), {}},
        {QStringLiteral("epsilon"), {}},
        {QStringLiteral("local answer"), {QStringLiteral("Local beta renamed Zeta")}},
    };
    HistoryListModel history(controller.viewContext(), path);
    history.setRecordsBeforeIndex(0); // the index, not the walk, picks the candidates
    for (const auto& [text, titles] : searches)
        EXPECT_EQ(searched(history, text), titles) << "queued, searching " << qPrintable(text);

    // The catch-up, a batch at a time until the queue is empty.
    const ObjectModel::DeferredIndexing& catchUp = PersistenceController::managedObjectModel().deferredIndexing;
    ASSERT_FALSE(catchUp.isEmpty());
    for (bool left = true; left;) {
        for (const QByteArray& statement : catchUp.batch)
            ASSERT_TRUE(importer.run(statement).ok()) << statement.constData();
        ASSERT_TRUE(importer.run(catchUp.pending, {}, [&](const SqlRow& row) { left = row.integer(0) != 0; }).ok());
    }
    EXPECT_EQ(queuedForIndex(path), 0);
    EXPECT_EQ(searchIndexFaults(path), QStringList());
    for (const auto& [text, titles] : searches)
        EXPECT_EQ(searched(history, text), titles) << "indexed, searching " << qPrintable(text);
}

// The app's own saves and deletions queue their index work too, with no sync folder: the store's
// worker does it after a quiet moment, and what a run leaves undone is done after the next open.
TEST(SearchQueue, savesOfTheAppAreIndexedByTheStoreWorkerEvenAfterAnEarlyExit) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    const QList<std::pair<QString, QStringList>> searches{
        {QStringLiteral("kept"), {QStringLiteral("Kept alpha"), QStringLiteral("Kept gamma renamed")}},
        {QStringLiteral("ga"), {QStringLiteral("Kept gamma renamed")}},
        {QStringLiteral("answer of beta"), {}},
        {QStringLiteral("answer of delta"), {}},
        {QStringLiteral("old words"), {}},
        {QStringLiteral("new words"), {QStringLiteral("Kept gamma renamed")}},
        {QStringLiteral("über"), {QStringLiteral("Kept alpha")}},
    };
    {
        PersistenceController controller(path, QUuid::createUuid().toString(QUuid::WithoutBraces));
        DeferredIndexer* indexer = controller.container().persistentStore()->indexer();
        ASSERT_NE(indexer, nullptr);
        ObjectContext& context = controller.viewContext();
        int created = 0;
        const auto chat = [&](const QString& prompt, const QString& response) {
            auto record = context.insert<PNContent>();
            record->setId(QUuid::createUuid());
            record->setPrompt(prompt);
            record->setResponse(response);
            record->setCreatedAt(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + ++created));
            EXPECT_FALSE(context.save());
            return record;
        };
        chat(QStringLiteral("Kept alpha"), QStringLiteral("ÜBER answer of alpha"));
        auto beta = chat(QStringLiteral("Gone beta"), QStringLiteral("answer of beta"));
        auto gamma = chat(QStringLiteral("Kept gamma"), QStringLiteral("old words"));
        ASSERT_TRUE(indexedForSearch(controller));
        ASSERT_EQ(indexWorkLeft(path), 0);
        // From here on the worker waits: deletion of an indexed record, a record queued and
        // deleted, an edit of an indexed one.
        indexer->setQuietPeriod(std::chrono::hours(1));
        context.deleteObject(beta);
        auto delta = chat(QStringLiteral("Gone delta"), QStringLiteral("answer of delta"));
        context.deleteObject(delta);
        gamma->setPrompt(QStringLiteral("Kept gamma renamed"));
        gamma->setResponse(QStringLiteral("new words"));
        ASSERT_FALSE(context.save());
        EXPECT_EQ(queuedForIndex(path), 1);
        EXPECT_EQ(indexWorkLeft(path), 2);
        EXPECT_EQ(searchIndexFaults(path), QStringList());

        HistoryListModel history(context, path);
        history.setRecordsBeforeIndex(0);
        for (const auto& [text, titles] : searches)
            EXPECT_EQ(searched(history, text), titles) << "queued, searching " << qPrintable(text);
        // Quitting now leaves the work in the store.
    }
    EXPECT_EQ(indexWorkLeft(path), 2);

    PersistenceController reopened(path, QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_TRUE(indexedForSearch(reopened));
    EXPECT_EQ(indexWorkLeft(path), 0);
    EXPECT_EQ(searchIndexFaults(path), QStringList());
    HistoryListModel history(reopened.viewContext(), path);
    history.setRecordsBeforeIndex(0);
    for (const auto& [text, titles] : searches)
        EXPECT_EQ(searched(history, text), titles) << "indexed, searching " << qPrintable(text);
}

} // namespace
