/*
 * Tests FetchedResultsModel, a list model over PNContent records of a store context that follows
 * inserts, edits and deletes in that context, unsaved ones included. Changes show up once events
 * are processed, as row inserts, removals, moves or dataChanged signals, and the rows must always
 * equal a fresh fetch: newest createdAt first, undated records last. Each test opens a store in a
 * TestSandbox through PersistenceController and watches the model with QAbstractItemModelTester in
 * fatal mode, so any inconsistent signal aborts the test.
 */
#include "FetchedResultsModel.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Timestamps a minute apart from a fixed base, so their order is known: at(3) is newer than at(2).
QDateTime at(int minute) { return QDateTime(QDate(2024, 5, 1), QTime(12, 0)).addSecs(60 * minute); }

// Reads one attribute per row through the role the model assigns to that attribute name.
QStringList column(const FetchedResultsModel& model, const QString& attribute) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(model.roleFor(attribute)).toString();
    return out;
}

// The live list must always read as a fresh fetch would.
void expectMatchesFetch(const FetchedResultsModel& model, ObjectContext& context) {
    // Compares record pointers row by row, so the model must hold the very records the context
    // returns, in the same order.
    const QList<PNContentPtr> fetched = context.fetch<PNContent>();
    ASSERT_EQ(model.rowCount(), fetched.size());
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.objectAt(row), fetched[row]) << "row " << row;
}

} // namespace

TEST(FetchedResultsModel, FollowsInsertsEditsAndDeletesRowByRow) {
    TestSandbox sandbox;
    PersistenceController controller(sandbox.filePath(QStringLiteral("Penmoria.sqlite")));
    ObjectContext& context = controller.viewContext();
    auto older = addContent(context, QStringLiteral("older"), at(1));
    auto newer = addContent(context, QStringLiteral("newer"), at(2));
    ASSERT_FALSE(context.save().has_value());

    FetchedResultsModel model(context, PNContent::entity());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counted(&model, &FetchedResultsModel::countChanged);
    // Newest createdAt first: at(2) before at(1).
    EXPECT_EQ(column(model, QStringLiteral("prompt")), (QStringList{QStringLiteral("newer"), QStringLiteral("older")}));

    // A new answer, not yet saved, appears on top.
    auto newest = addContent(context, QStringLiteral("newest"), at(3));
    // Notifications arrive through the event loop, so each step processes events before checking.
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first row; 0 means the new record went on top.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(counted.size(), 1);
    expectMatchesFetch(model, context);

    // An edit in place is a data change; an edit of the sort key moves the row.
    older->setPrompt(QStringLiteral("older, edited"));
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.size(), 1);
    // The edited record sits at row 2, below the two newer ones.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    // at(0) is earlier than both others, so this row moves to the bottom.
    newest->setCreatedAt(at(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(column(model, QStringLiteral("prompt")),
              (QStringList{QStringLiteral("newer"), QStringLiteral("older, edited"), QStringLiteral("newest")}));

    // A delete removes the row before any save; saving moves nothing.
    context.deleteObject(newer);
    QCoreApplication::processEvents();
    // The row goes at deletion time; after the save the order and a reset count of zero show the
    // save moved nothing.
    ASSERT_FALSE(removed.isEmpty());
    ASSERT_FALSE(context.save().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(column(model, QStringLiteral("prompt")),
              (QStringList{QStringLiteral("older, edited"), QStringLiteral("newest")}));
    EXPECT_EQ(resets.size(), 0);
    expectMatchesFetch(model, context);

    // Roles by attribute name: UUIDs as text, dates as dates, absent values as nothing.
    const QModelIndex top = model.index(0);
    // UUIDs come back as text without braces.
    EXPECT_EQ(top.data(model.roleFor(QStringLiteral("id"))).toString(), older->id()->toString(QUuid::WithoutBraces));
    EXPECT_EQ(top.data(model.roleFor(QStringLiteral("createdAt"))).toDateTime(), at(1));
    older->setResponse(std::nullopt);
    QCoreApplication::processEvents();
    // A cleared response reads as an invalid QVariant, not an empty string.
    EXPECT_FALSE(top.data(model.roleFor(QStringLiteral("response"))).isValid());
    EXPECT_TRUE(model.roleNames().values().contains("createdAt"));
}

// Adds more than resetThreshold records before one round of events, every seventh undated, and
// expects the model to end in fetch order however it applies the batch.
TEST(FetchedResultsModel, LargeBatchesAndUndatedRecordsKeepFetchOrder) {
    TestSandbox sandbox;
    PersistenceController controller(sandbox.filePath(QStringLiteral("Penmoria.sqlite")));
    ObjectContext& context = controller.viewContext();
    addContent(context, QStringLiteral("saved"), at(50));
    ASSERT_FALSE(context.save().has_value());

    FetchedResultsModel model(context, PNContent::entity());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < FetchedResultsModel::resetThreshold + 36; ++i)
        addContent(context, QString::number(i), i % 7 == 0 ? std::nullopt : std::optional<QDateTime>(at(i)));
    QCoreApplication::processEvents();
    // The 37 are the 36 extra records plus the one saved earlier.
    EXPECT_EQ(model.rowCount(), FetchedResultsModel::resetThreshold + 37);
    expectMatchesFetch(model, context);
    // An undated record sorts last and reads as no value.
    EXPECT_FALSE(model.index(model.rowCount() - 1).data(model.roleFor(QStringLiteral("createdAt"))).isValid());

    // A few undated ones one at a time: after every dated row, newest insert first among them.
    addContent(context, QStringLiteral("undated A"), std::nullopt);
    addContent(context, QStringLiteral("undated B"), std::nullopt);
    QCoreApplication::processEvents();
    expectMatchesFetch(model, context);
    ASSERT_FALSE(context.save().has_value());
    expectMatchesFetch(model, context);
    // Record 0 is the oldest undated insert, so it stays last even after the two newer undated
    // ones and the save.
    EXPECT_EQ(model.index(model.rowCount() - 1).data(model.roleFor(QStringLiteral("prompt"))).toString(),
              QStringLiteral("0"));
}

// A folder at the store's path keeps the store from loading; the model then shows no rows, even
// for a record the context holds.
TEST(FetchedResultsModel, StaysEmptyWithoutAStore) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    QDir().mkpath(file); // a folder where the file should be
    PersistenceController controller(file);
    FetchedResultsModel model(controller.viewContext(), PNContent::entity());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    addContent(controller.viewContext(), QStringLiteral("unsaved"), at(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 0);
}
