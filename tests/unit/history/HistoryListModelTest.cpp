#include "HistoryTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(HistoryListModel, ListsNewestFirstAndReadsRowsInPages) {
    HistoryStore store;
    for (int i = 0; i < 500; ++i)
        store.add({QStringLiteral("prompt %1").arg(i), QStringLiteral("\n\nanswer %1\n\nsecond").arg(i)});
    store.save();
    HistoryListModel model(store.context(), store.path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(model.rowCount(), 500);

    // The newest page comes first, with its texts; the other keys are added after it.
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), HistoryListModel::pageSize - 1);
    EXPECT_EQ(inserted[1][1].toInt(), HistoryListModel::pageSize);
    EXPECT_EQ(inserted[1][2].toInt(), 499);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model.data(model.index(0), HistoryListModel::titleRole).toString(), QStringLiteral("prompt 499"));

    // A row far down is read when it is asked for, with the rows of its page.
    const QModelIndex far = model.index(321);
    EXPECT_FALSE(model.data(far, HistoryListModel::loadedRole).toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.data(far, HistoryListModel::loadedRole).toBool(); }, 5000));
    EXPECT_EQ(model.data(far, HistoryListModel::titleRole).toString(), QStringLiteral("prompt 178"));
    EXPECT_EQ(model.data(far, HistoryListModel::previewRole).toString(), QStringLiteral("answer 178 second"));
    EXPECT_TRUE(model.data(model.index(320), HistoryListModel::loadedRole).toBool());
    EXPECT_FALSE(model.data(model.index(280), HistoryListModel::loadedRole).toBool());
}

// A new search keeps the rows on screen until its own first rows come, then changes them row by
// row: the view keeps its delegates, and never shows an empty list between two searches.
TEST(HistoryListModel, SearchReplacesTheRowsShownWithoutAReset) {
    HistoryStore store;
    for (int i = 0; i < 120; ++i)
        store.add({QStringLiteral("p%1 %2").arg(i).arg(i % 3 == 0 ? QStringLiteral("three") : QString()),
                   QStringLiteral("x")});
    store.save();
    HistoryListModel model(store.context(), store.path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(settle(model));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.setSearchText(QStringLiteral("three"));
    EXPECT_TRUE(model.isShowingStaleRows());
    EXPECT_EQ(model.content(), HistoryListModel::Content::rows);
    EXPECT_EQ(model.rowCount(), 120);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.rowCount(), 40);
    EXPECT_EQ(listedTitles(model).first(), QStringLiteral("p117 three"));
    EXPECT_EQ(listedTitles(model).last(), QStringLiteral("p0 three"));
    EXPECT_FALSE(changed.isEmpty());

    // Typing on: the rows that still match and stand where they stood are not touched.
    changed.clear();
    model.setSearchText(QStringLiteral("p117 three"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(listedTitles(model), QStringList{QStringLiteral("p117 three")});
    EXPECT_TRUE(changed.isEmpty());

    // From rows to none: "No Results Found" once the search is done, and back.
    model.setSearchText(QStringLiteral("nowhere"));
    EXPECT_EQ(model.content(), HistoryListModel::Content::rows);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.content(), HistoryListModel::Content::noResults);
    EXPECT_EQ(model.rowCount(), 0);
    model.setSearchText(QString());
    EXPECT_FALSE(model.isShowingStaleRows());
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_EQ(reset.size(), 0);
}

// A chat deleted while the rows of the search before are still shown leaves them at once.
TEST(HistoryListModel, DeleteWhileTheSearchBeforeIsShownRemovesItsRow) {
    HistoryStore store;
    for (int i = 0; i < 30; ++i)
        store.add({QStringLiteral("p%1").arg(i), QStringLiteral("x")});
    store.save();
    HistoryListModel model(store.context(), store.path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(settle(model));
    const PNContentPtr newest = store.context().fetch<PNContent>().first();
    ASSERT_EQ(model.primaryKeyAt(0), newest->primaryKey());

    model.setSearchText(QStringLiteral("p2"));
    store.context().deleteObject(newest);
    store.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listedKeys(model).contains(newest->primaryKey()); }, 2000));
    ASSERT_TRUE(settle(model));
    EXPECT_FALSE(listedKeys(model).contains(newest->primaryKey()));
    EXPECT_EQ(model.rowCount(), 10); // p2, p20 … p28
}

TEST(HistoryListModel, SearchFillsAPageAndContinuesWhenTheViewAsks) {
    HistoryStore store;
    for (int i = 0; i < 200; ++i)
        store.add({QStringLiteral("p%1").arg(i), QStringLiteral("x")});
    store.save();
    HistoryListModel model(store.context(), store.path);
    model.setSearchText(QStringLiteral("p"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() >= HistoryListModel::pageSize; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(model.rowCount(), HistoryListModel::pageSize);
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_EQ(model.content(), HistoryListModel::Content::rows);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_EQ(listedTitles(model).first(), QStringLiteral("p199"));
}

TEST(HistoryListModel, FollowsSavesAndDeletesOfTheContext) {
    HistoryStore store;
    store.add({QStringLiteral("old apple"), QStringLiteral("a")});
    store.add({QStringLiteral("pear"), QStringLiteral("b")});
    store.save();
    HistoryListModel model(store.context(), store.path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSearchText(QStringLiteral("APPLE"));
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(listedTitles(model), QStringList{QStringLiteral("old apple")});

    // An answer saved while the list is open shows in its place; one the search misses does not.
    store.add({QStringLiteral("new apple"), QStringLiteral("c")});
    store.add({QStringLiteral("plum"), QStringLiteral("d")});
    store.save();
    EXPECT_EQ(listedTitles(model), (QStringList{QStringLiteral("new apple"), QStringLiteral("old apple")}));

    // A record deleted in the context is gone on the next turn, before its save.
    const PNContentPtr old = store.context().fetch<PNContent>().last();
    ASSERT_EQ(old->prompt(), QStringLiteral("old apple"));
    store.context().deleteObject(old);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 1; }, 2000));
    store.save();
    EXPECT_EQ(listedTitles(model), QStringList{QStringLiteral("new apple")});

    // A change that makes a record match lists it; clearing the search shows every record.
    const PNContentPtr plum = store.context().fetch<PNContent>().first();
    plum->setResponse(QStringLiteral("apple sauce"));
    store.save();
    EXPECT_EQ(listedTitles(model), (QStringList{QStringLiteral("plum"), QStringLiteral("new apple")}));
    model.setSearchText(QString());
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(listedTitles(model),
              (QStringList{QStringLiteral("plum"), QStringLiteral("new apple"), QStringLiteral("pear")}));
}

TEST(HistoryListModel, SaveWhileTheStoreIsBeingReadIsNotLost) {
    HistoryStore store;
    for (int i = 0; i < 50; ++i)
        store.add({QStringLiteral("p%1").arg(i), QStringLiteral("x")});
    store.save();
    HistoryListModel model(store.context(), store.path);
    store.add({QStringLiteral("during"), QStringLiteral("x")});
    store.save();
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.rowCount(), 51);
    EXPECT_EQ(listedTitles(model).first(), QStringLiteral("during"));
}

// A date an older or foreign writer left as text sorts apart from the others in SQL; the list still
// orders every record by its date, and a chat saved later finds its place among them.
TEST(HistoryListModel, DatesWrittenAsTextAreListedByTheirDate) {
    HistoryStore store;
    store.add({QStringLiteral("a"), QStringLiteral("x")});
    store.add({QStringLiteral("b"), QStringLiteral("x")});
    const PNContentPtr c = store.add({QStringLiteral("c"), QStringLiteral("x")});
    store.save();
    StoreFiles::sql(store.path, QStringLiteral("UPDATE PNContent SET createdAt = '2000-01-01T00:00:00.000Z' WHERE pk = %1")
                                    .arg(c->primaryKey()));
    HistoryListModel model(store.context(), store.path);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(listedTitles(model), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    store.add({QStringLiteral("d"), QStringLiteral("x")});
    store.save();
    EXPECT_EQ(listedTitles(model),
              (QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
}

TEST(HistoryListModel, StoreThatFailedToLoadListsNothing) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    StoreFiles::write(path, QByteArray("not a database at all, just some bytes that are long enough....."));
    ConsoleLines console;
    PersistenceController controller(path);
    HistoryListModel model(controller.viewContext(), QString());
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.content(), HistoryListModel::Content::noChats);
}

} // namespace
