/*
 * Checks that opening an older store file upgrades its schema in place. The first test starts from
 * a file with no user_version, no createdAt column and no PNTemplate table. It checks that the old
 * row reads back, that the new column and table work, that the version is stamped, and that a
 * second open leaves the schema text unchanged. The remaining tests use a small Note model built
 * here, whose migration from version 1 is a list of raw SQL statements. One checks that a rename
 * step runs and the version becomes 2; the other checks that a step failing partway leaves the
 * file byte for byte as it was.
 */
#include "PNContent.h"
#include "PNTemplate.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(StoreMigration, UnversionedFileGainsTheMissingColumnAndTableAndKeepsItsRows) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    // As an early build wrote it: no version, no createdAt, no templates.
    ASSERT_EQ(StoreFiles::sql(file, QStringLiteral(
                                        "CREATE TABLE PNContent (pk INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
                                        "prompt TEXT, response TEXT);"
                                        "INSERT INTO PNContent (id, prompt, response) VALUES "
                                        "('0f8fad5b-d9cb-469f-a165-70867728950e', 'old prompt', 'old answer');")),
              QString());

    // The sink is installed before the controller opens, so any error printed during migration
    // lands in console.lines() and fails the check below.
    ConsoleLines console;
    {
        PersistenceController controller(file);
        ObjectContext& context = controller.viewContext();
        const QList<PNContentPtr> records = context.fetch<PNContent>();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0]->id(), QUuid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
        EXPECT_EQ(records[0]->prompt(), QStringLiteral("old prompt"));
        EXPECT_EQ(records[0]->response(), QStringLiteral("old answer"));
        // The added createdAt column holds NULL for rows written before it existed, which reads
        // back as an absent value.
        EXPECT_FALSE(records[0]->createdAt().has_value());

        // The new record has a date and the old one has none, so the new one must sort first in
        // the fetch checked below.
        auto dated = context.insert<PNContent>();
        dated->setCreatedAt(QDateTime::currentDateTime());
        // Writing to PNTemplate proves the migration created that table as well as the column.
        context.insert<PNTemplate>()->setTitle(QStringLiteral("new template"));
        ASSERT_FALSE(context.save().has_value());
        EXPECT_EQ(context.fetch<PNContent>().first(), dated);
    }
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(QLatin1Char('\n')).toStdString();
    // After migration the file's user_version equals the model's version, which lets the next open
    // skip the steps.
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("PRAGMA user_version")),
              QString::number(PersistenceController::managedObjectModel().version));
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT title FROM PNTemplate")), QStringLiteral("new template"));

    // Opening the upgraded file again changes nothing.
    const QString schema = StoreFiles::sql(file, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"));
    // With the file already at the current version, no step may run; the schema text compared
    // below would differ if any table or column were recreated.
    PersistenceController again(file);
    EXPECT_EQ(again.viewContext().fetch<PNContent>().size(), 2);
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")), schema);
}

namespace {

// A model of the store layer's own. Version 1 called the title "name"; version 2 renames it.
class Note : public ManagedObject {
public:
    Note() : ManagedObject(entity()) {}
    static const EntityDescription& entity() {
        // A function-local static, so every Note shares one EntityDescription, whose address the
        // model stores; the factory lets a fetch build Note objects from rows.
        static const EntityDescription description{
            QStringLiteral("Note"),
            {{QStringLiteral("title"), AttributeType::string}, {QStringLiteral("createdAt"), AttributeType::date}},
            {{QStringLiteral("createdAt"), false}},
            []() -> std::shared_ptr<ManagedObject> { return std::make_shared<Note>(); },
        };
        return description;
    }
    // Values are read by attribute position: 0 is title and 1 is createdAt, the order given in
    // entity().
    std::optional<QString> title() const { return stringValue(0); }
    std::optional<QDateTime> createdAt() const { return dateValue(1); }
};

ObjectModel notesModel(QByteArrayList stepFrom1) {
    // The model is at version 2 and maps version 1 to the given steps, so a file stamped 1 runs
    // exactly those statements to reach 2.
    return ObjectModel{QStringLiteral("Notes"), 2, {&Note::entity()}, {{1, std::move(stepFrom1)}}, {}};
}

// Renaming keeps the column's data, whereas dropping it and adding a new title column would leave
// every title empty.
const QByteArray renameTitle = QByteArrayLiteral("ALTER TABLE Note RENAME COLUMN name TO title");

void makeVersion1(const QString& file) {
    // Uses the version 1 column name, stores two rows with different createdAt values, and stamps
    // user_version 1 so that the load picks the version 1 steps.
    StoreFiles::sql(file, QStringLiteral("CREATE TABLE Note (pk INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                                         "createdAt INTEGER);"
                                         "INSERT INTO Note (name, createdAt) VALUES "
                                         "('older', 1704164645250), ('newer', 1709348645000);"
                                         "PRAGMA user_version = 1;"));
}

} // namespace

TEST(StoreMigration, StepsRunInOneTransactionFromTheStoredVersion) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Notes.sqlite"));
    makeVersion1(file);
    const ObjectModel model = notesModel({renameTitle});
    PersistentContainer container(QStringLiteral("Notes"), model);
    container.setStoreDescription({file, {}});
    // Loading runs the steps for the stored version inside one transaction before any fetch can
    // read.
    ASSERT_FALSE(container.loadPersistentStores().has_value());

    const QList<std::shared_ptr<Note>> notes = container.viewContext().fetch<Note>();
    ASSERT_EQ(notes.size(), 2);
    // Fetch order is newest createdAt first, so "newer", with the larger stored integer, comes
    // before "older".
    EXPECT_EQ(notes[0]->title(), QStringLiteral("newer"));
    EXPECT_EQ(notes[1]->title(), QStringLiteral("older")) << "renamed, not replaced by an empty column";
    // The stored integer must come back as this exact UTC instant, with its 250 ms part intact.
    EXPECT_EQ(notes[1]->createdAt(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 250), Qt::UTC));
    EXPECT_EQ(StoreFiles::sql(file, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
}

TEST(StoreMigration, FailingStepLeavesTheOldFileAsItWas) {
    TestSandbox sandbox;
    const QString file = sandbox.filePath(QStringLiteral("Notes.sqlite"));
    makeVersion1(file);
    const QByteArray before = StoreFiles::bytes(file);
    // The rename succeeds and the second statement fails, so a byte-identical file afterwards
    // shows the rename was rolled back with it.
    const ObjectModel model = notesModel({renameTitle, QByteArrayLiteral("UPDATE NoSuchTable SET x = 1")});
    PersistentContainer container(QStringLiteral("Notes"), model);
    container.setStoreDescription({file, {}});

    const std::optional<StoreError> error = container.loadPersistentStores();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), StoreError::Code::migrationFailed);
    // The failing statement's SQLite message, which names the missing table, goes into details().
    EXPECT_TRUE(error->details().contains(QStringLiteral("NoSuchTable"))) << error->details().toStdString();
    EXPECT_EQ(StoreFiles::bytes(file), before);
    // After a failed migration no store is loaded, so the fetch is empty instead of reading a
    // half-migrated schema.
    EXPECT_TRUE(container.viewContext().fetch<Note>().isEmpty());
}
