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
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(model.rowCount(), 500);

    // A row far down is read when it is asked for, with the rows of its page.
    const QModelIndex far = model.index(321);
    EXPECT_FALSE(model.data(far, HistoryListModel::loadedRole).toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.data(far, HistoryListModel::loadedRole).toBool(); }, 5000));
    EXPECT_EQ(model.data(far, HistoryListModel::titleRole).toString(), QStringLiteral("prompt 178"));
    EXPECT_EQ(model.data(far, HistoryListModel::previewRole).toString(), QStringLiteral("answer 178 second"));
    EXPECT_TRUE(model.data(model.index(320), HistoryListModel::loadedRole).toBool());
    EXPECT_FALSE(model.data(model.index(0), HistoryListModel::loadedRole).toBool());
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
