// Records written by a connection that defers its indexing (the mirror's imports) wait in a queue:
// a search finds them meanwhile, the catch-up indexes them later, and edits and deletions in
// between keep the index exact.
#include "HistoryListModel.h"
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

    SqliteDatabase importer, local;
    ASSERT_TRUE(importer.open(path).ok());
    ASSERT_TRUE(local.open(path).ok());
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
    const QByteArrayList& catchUp = PersistenceController::managedObjectModel().deferredIndexing;
    ASSERT_FALSE(catchUp.isEmpty());
    qint64 taken = 0;
    do {
        for (const QByteArray& statement : catchUp)
            ASSERT_TRUE(importer.run(statement).ok()) << statement.constData();
        taken = importer.changes();
    } while (taken > 0);
    EXPECT_EQ(queuedForIndex(path), 0);
    EXPECT_EQ(searchIndexFaults(path), QStringList());
    for (const auto& [text, titles] : searches)
        EXPECT_EQ(searched(history, text), titles) << "indexed, searching " << qPrintable(text);
}

} // namespace
