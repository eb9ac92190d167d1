/*
 * Exercises the normal record lifecycle: saving, fetch order, round trips of awkward text, unsaved
 * changes seen by fetches, and change notifications. Fetches here order records by createdAt
 * newest first, with undated records last. A fetched row that is already in memory comes back as
 * that same object. ObjectContext announces pending changes through objectsDidChange once per
 * event-loop turn and again at the start of a save, then reports what it wrote through didSave.
 */
#include "PNContent.h"
#include "PNTemplate.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Fixed timestamps one minute apart; the 123 ms part checks that dates keep their milliseconds
// through a save and reload.
QDateTime at(int minute) { return QDateTime(QDate(2024, 5, 1), QTime(12, minute, 0, 123)); }

QStringList prompts(const QList<PNContentPtr>& records) {
    QStringList out;
    for (const auto& record : records)
        out << record->prompt().value_or(QStringLiteral("<none>"));
    return out;
}

} // namespace

TEST(StoreRecords, SavedRecordsListNewestFirstAndSurviveReopening) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    QUuid newestId;
    {
        PersistenceController controller(file);
        ObjectContext& context = controller.viewContext();
        // Records are inserted out of order and one has no date, so the expected list proves
        // sorting rather than insertion order.
        addContent(context, QStringLiteral("middle"), at(2));
        addContent(context, QStringLiteral("undated"), std::nullopt);
        // The id is kept so that, after reopening, the check shows the same record comes back
        // first, not a copy with a new id.
        newestId = *addContent(context, QStringLiteral("newest"), at(3))->id();
        addContent(context, QStringLiteral("oldest"), at(1));
        ASSERT_FALSE(context.save().has_value());
        EXPECT_FALSE(context.hasChanges());
        // Before closing, fetch already gives the saved order: newest, middle, oldest, then the
        // undated record.
        EXPECT_EQ(prompts(context.fetch<PNContent>()),
                  (QStringList{QStringLiteral("newest"), QStringLiteral("middle"), QStringLiteral("oldest"),
                               QStringLiteral("undated")}));
    }
    // A new controller reads only from the file, so matching order and fields here prove they were
    // written.
    PersistenceController reopened(file);
    const QList<PNContentPtr> records = reopened.viewContext().fetch<PNContent>();
    ASSERT_EQ(prompts(records), (QStringList{QStringLiteral("newest"), QStringLiteral("middle"),
                                             QStringLiteral("oldest"), QStringLiteral("undated")}));
    EXPECT_EQ(records[0]->id(), newestId);
    EXPECT_EQ(records[0]->response(), QStringLiteral("answer to newest"));
    EXPECT_EQ(records[0]->createdAt(), at(3));
    EXPECT_FALSE(records[3]->createdAt().has_value());
}

TEST(StoreRecords, ValuesComeBackVerbatim) {
    struct Case {
        const char* name;
        std::optional<QString> text;
    };
    // Each case becomes a PNTemplate prompt; absent and empty must stay distinct, and the SQL-like
    // texts check that values are stored as data, not run as statements.
    const Case cases[] = {
        {"absent", std::nullopt},
        {"empty", QString()},
        {"quotes and semicolons", QStringLiteral("it's \"quoted\"; SELECT 1; -- not a comment")},
        {"injection", QStringLiteral("'); DROP TABLE PNContent; --")},
        {"embedded NUL", QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after")},
        {"multi-line Unicode", QStringLiteral("line 1\nline 2\r\n\u2019 \u00e9 \U0001F600 \u4e2d\u6587")},
    };
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    {
        PersistenceController controller(file);
        int minute = 0;
        for (const Case& c : cases) {
            auto item = controller.viewContext().insert<PNTemplate>();
            item->setTitle(QString::fromLatin1(c.name));
            item->setPrompt(c.text);
            // Each template gets a later minute, so the newest-first fetch returns the cases in
            // reverse order.
            item->setCreatedAt(at(++minute));
        }
        ASSERT_FALSE(controller.viewContext().save().has_value());
    }
    PersistenceController reopened(file);
    const QList<PNTemplatePtr> items = reopened.viewContext().fetch<PNTemplate>();
    ASSERT_EQ(items.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // With six cases at minutes 1 to 6, i = 0 maps to index 5 (the last case) and i = 5 maps
        // to index 0.
        const Case& c = cases[std::size(cases) - 1 - i]; // newest first
        SCOPED_TRACE(c.name);
        EXPECT_EQ(items[i]->title(), QString::fromLatin1(c.name));
        // Comparing has_value first tells the absent case apart from the empty string, which would
        // otherwise both look empty.
        EXPECT_EQ(items[i]->prompt().has_value(), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(*items[i]->prompt(), *c.text);
        }
        // These templates were never given an id, and the store leaves it absent rather than
        // filling one in.
        EXPECT_FALSE(items[i]->id().has_value());
    }
    // The count, taken on a separate connection, shows the injection text neither dropped nor
    // altered the table.
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT count(*) FROM PNTemplate")), QStringLiteral("6"));
}

TEST(StoreRecords, FetchSeesUnsavedInsertsChangesAndDeletes) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController controller(file);
    ObjectContext& context = controller.viewContext();
    auto first = addContent(context, QStringLiteral("first"), at(1));
    auto second = addContent(context, QStringLiteral("second"), at(2));
    auto third = addContent(context, QStringLiteral("third"), at(3));
    ASSERT_FALSE(context.save().has_value());

    // From here four kinds of pending change are mixed: an insert, a delete, a date edit that
    // reorders, and a text edit.
    auto unsaved = addContent(context, QStringLiteral("unsaved"), at(4));
    context.deleteObject(second);
    third->setCreatedAt(at(0)); // now the oldest
    first->setPrompt(QStringLiteral("first, edited"));

    // Expected order: unsaved (minute 4), first (minute 1), third (now minute 0); second is hidden
    // because its deletion is pending.
    const QList<PNContentPtr> seen = context.fetch<PNContent>();
    EXPECT_EQ(prompts(seen), (QStringList{QStringLiteral("unsaved"), QStringLiteral("first, edited"),
                                          QStringLiteral("third")}));
    EXPECT_EQ(seen[1], first) << "a fetched row is the object already in memory";
    EXPECT_TRUE(context.hasChanges());
    EXPECT_TRUE(second->isDeleted());

    // Nothing of it is in the file yet.
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT prompt FROM PNContent ORDER BY createdAt DESC")),
              QStringLiteral("third|second|first"));

    // An insert deleted before any save never reaches the file.
    auto transient = addContent(context, QStringLiteral("transient"), at(5));
    // Deleting an object that was never saved drops it from the pending inserts, so the save
    // writes nothing for it.
    context.deleteObject(transient);
    ASSERT_FALSE(context.save().has_value());
    // The file now reflects every earlier change; third sorts last because its date moved to
    // minute 0.
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT prompt FROM PNContent ORDER BY createdAt DESC")),
              QStringLiteral("unsaved|first, edited|third"));
    // A positive primary key shows that the save gave the in-memory object its row id.
    EXPECT_GT(unsaved->primaryKey(), 0);
    // After the save, the deleted object is detached from its context.
    EXPECT_EQ(second->managedObjectContext(), nullptr);
}

TEST(StoreRecords, ChangesAreAnnouncedOncePerTurnAndSavesListWhatTheyWrote) {
    TestSandbox sandbox;
    PersistenceController controller(sandbox.filePath(QStringLiteral("Penmoria.sqlite")));
    ObjectContext& context = controller.viewContext();
    auto kept = addContent(context, QStringLiteral("kept"), at(1));
    ASSERT_FALSE(context.save().has_value());

    // Connected after the first save, so only the changes made below are recorded.
    QList<ObjectChanges> announced, saved;
    QObject::connect(&context, &ObjectContext::objectsDidChange, &context,
                     [&](const ObjectChanges& changes) { announced << changes; });
    QObject::connect(&context, &ObjectContext::didSave, &context,
                     [&](const ObjectChanges& changes) { saved << changes; });

    // addContent does one insert and four setter calls, yet all of it must fold into a single
    // announcement.
    auto added = addContent(context, QStringLiteral("added"), at(2)); // insert and four assignments
    kept->setPrompt(QStringLiteral("kept, edited"));
    kept->setPrompt(QStringLiteral("kept, edited twice"));
    auto gone = addContent(context, QStringLiteral("gone"), at(3));
    context.deleteObject(gone);
    // Setters and deleteObject emit nothing at once; the announcement waits for the event loop.
    EXPECT_TRUE(announced.isEmpty()) << "announced on the next turn, not at each assignment";
    QCoreApplication::processEvents();
    ASSERT_EQ(announced.size(), 1);
    // "gone" was inserted and then deleted before the announcement, so it appears in no list, and
    // kept's two edits give one updated entry.
    EXPECT_EQ(announced[0].inserted, QList<ManagedObjectPtr>{added});
    EXPECT_EQ(announced[0].updated, QList<ManagedObjectPtr>{kept});
    EXPECT_TRUE(announced[0].deleted.isEmpty());

    context.deleteObject(kept);
    ASSERT_FALSE(context.save().has_value());
    // The save first emits objectsDidChange for the deletion not yet announced, then didSave.
    ASSERT_EQ(announced.size(), 2) << "a save announces what is pending first";
    EXPECT_EQ(announced[1].deleted, QList<ManagedObjectPtr>{kept});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].inserted, QList<ManagedObjectPtr>{added});
    EXPECT_GT(saved[0].inserted[0]->primaryKey(), 0);
    EXPECT_EQ(saved[0].deleted, QList<ManagedObjectPtr>{kept});
    // kept was edited and then deleted, so the save writes only its delete.
    EXPECT_TRUE(saved[0].updated.isEmpty()) << "a deleted object's edits are not written";

    // A save with nothing pending returns no error and emits no didSave.
    EXPECT_FALSE(context.save().has_value());
    EXPECT_EQ(saved.size(), 1) << "nothing pending, nothing saved";
}
