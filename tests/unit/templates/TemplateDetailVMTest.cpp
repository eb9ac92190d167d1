/*
 * Tests the fill-in screen for a template: loading a prompt into text and blank blocks, tracking
 * whether any blank is empty, generating the joined prompt, moving between blanks from the
 * keyboard bar, and renaming or deleting a stored custom record. Opened builds a screen from a
 * bare prompt and keeps the focus index that loadTemplate returned, while openRecord also ties the
 * screen to a TemplateStore record. Store writes finish only after TemplateStore::settle, so
 * signals and console lines are checked after it, and refused writes show what is printed, kept or
 * still pending.
 */
#include "Haptics.h"
#include "TemplateDetailVM.h"
#include "TemplateStoreSupport.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Renders each block as a string, with blanks wrapped in brackets so that an empty one reads "[]".
QStringList contents(const TemplateDetailVM& vm) {
    QStringList out;
    for (const CustomTemplateItem* item : vm.items()->items())
        out << (item->isPlaceholder() ? QStringLiteral("[%1]").arg(item->content()) : item->content());
    return out;
}

struct Opened {
    // The prompt and name must be set before loadTemplate, which splits the prompt and returns the
    // index to focus first.
    explicit Opened(const QString& prompt, const QString& name = QStringLiteral("Name")) {
        vm.setTemplatePrompt(prompt);
        vm.setTemplateName(name);
        firstFocus = vm.loadTemplate();
    }
    TemplateDetailVM vm;
    QAbstractItemModelTester tester{vm.items(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    int firstFocus = -1;
};

// The fill-in screen of a stored record, opened from the picker.
void openRecord(TemplateDetailVM& vm, TemplateStore& store, const PNTemplatePtr& record) {
    vm.setViewContext(&store.context());
    // A missing prompt loads as empty text, and a missing title shows as "Untitled".
    vm.setTemplatePrompt(record->prompt().value_or(QString()));
    vm.setTemplateName(record->title().value_or(QStringLiteral("Untitled")));
    vm.setCustomTemplate(record);
    vm.loadTemplate();
}

} // namespace

TEST(TemplateDetailVM, FillsTranslateAndGeneratesTheJoinedPrompt) {
    Opened screen(QStringLiteral("Translate this text: ______ to ______"), QStringLiteral("Translate"));
    TemplateDetailVM& vm = screen.vm;
    EXPECT_EQ(vm.title(), QStringLiteral("Translate"));
    EXPECT_EQ(contents(vm), (QStringList{u"Translate this text:"_s, u"[]"_s, u"to"_s, u"[]"_s}));
    // The blocks are 0 text, 1 blank, 2 text, 3 blank, so focus starts on the first blank at index
    // 1.
    EXPECT_EQ(screen.firstFocus, 1);
    EXPECT_TRUE(vm.hasEmptyInput());

    QSignalSpy emptiness(&vm, &TemplateDetailVM::hasEmptyInputChanged);
    vm.items()->at(1)->setContent(QStringLiteral("Hello"));
    EXPECT_TRUE(vm.hasEmptyInput());
    vm.items()->at(3)->setContent(QStringLiteral("French"));
    EXPECT_FALSE(vm.hasEmptyInput());
    // Filling block 1 leaves block 3 empty, so the signal fires once, when the last blank is
    // filled.
    EXPECT_EQ(emptiness.count(), 1);

    TemplateStore store; // its sandbox holds the settings
    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), true);
    Haptics::shared().resetCounts();
    // Blocks join with single spaces, and generating plays one selection haptic because the
    // setting is on.
    EXPECT_EQ(vm.generate(), QStringLiteral("Translate this text: Hello to French"));
    EXPECT_EQ(vm.formattedPrompt(), QStringLiteral("Translate this text: Hello to French"));
    EXPECT_EQ(Haptics::shared().selectionCount(), 1);

    // Shown again, the screen keeps its blocks and what was typed.
    EXPECT_EQ(vm.loadTemplate(), -1);
    EXPECT_EQ(contents(vm), (QStringList{u"Translate this text:"_s, u"[Hello]"_s, u"to"_s, u"[French]"_s}));
}

TEST(TemplateDetailVM, BlanksOfSpacesAndTemplatesWithoutBlanks) {
    Opened spaces(QStringLiteral("Say ______ now"));
    spaces.vm.items()->at(1)->setContent(QStringLiteral(" "));
    EXPECT_FALSE(spaces.vm.hasEmptyInput()) << "a blank of one space is filled";
    // Three spaces: the join after "Say", the blank's own space, and the join before "now".
    EXPECT_EQ(spaces.vm.generate(), QStringLiteral("Say   now"));

    Opened empty{QString()};
    EXPECT_EQ(empty.vm.items()->count(), 0);
    EXPECT_EQ(empty.firstFocus, -1);
    EXPECT_FALSE(empty.vm.hasEmptyInput());
    EXPECT_EQ(empty.vm.generate(), QString());

    Opened plain(QStringLiteral("No  blanks here"));
    EXPECT_EQ(plain.firstFocus, -1);
    // Without blanks the prompt comes back as given, double space included.
    EXPECT_EQ(plain.vm.generate(), QStringLiteral("No  blanks here"));
}

TEST(TemplateDetailVM, KeyboardBarMovesBetweenBlanks) {
    TemplateStore store; // reads the console
    // 0 text, 1 blank, 2 text, 3 blank, 4 text
    Opened screen(QStringLiteral("Compare ______ with ______ today"));
    const TemplateDetailVM& vm = screen.vm;
    struct Move {
        const char* name;
        int from;
        bool previous;
        int to;
    };
    const Move moves[] = {
        {"previous with none focused goes to the last blank", -1, true, 3},
        {"previous from position 0 goes to the last blank", 0, true, 3},
        {"previous from the second blank", 3, true, 1},
        {"previous from the first blank lands on the text before it", 1, true, 0},
        {"next with none focused", -1, false, 1},
        {"next from the first blank", 1, false, 3},
        {"next from the last blank finds none after it", 3, false, 0},
        {"next from the last block wraps to the first blank", 4, false, 1},
    };
    for (const Move& move : moves) {
        // Each row picks the call by its previous flag and compares the result, a block position,
        // with the expected one.
        const int to = move.previous ? vm.previousInputIndex(move.from) : vm.nextInputIndex(move.from);
        EXPECT_EQ(to, move.to) << move.name;
    }

    store.console.clear();
    screen.vm.items()->at(1)->setContent(QStringLiteral("say \"hi\""));
    EXPECT_EQ(vm.previousInputIndex(3), 1);
    // previousInputIndex prints the contents of the blocks before index 3, nearest first (2, 1,
    // 0), with the typed quotes escaped.
    EXPECT_EQ(store.console, QStringList{QStringLiteral(R"(["with", "say \"hi\"", "Compare"])")});

    Opened startsBlank(QStringLiteral("______ and ______"));
    EXPECT_EQ(startsBlank.firstFocus, 0);
    // The blocks are 0 blank, 1 text, 2 blank: going back from 0 reaches the last blank, and going
    // on from 2 returns to 0.
    EXPECT_EQ(startsBlank.vm.previousInputIndex(0), 2);
    EXPECT_EQ(startsBlank.vm.nextInputIndex(2), 0);

    Opened none(QStringLiteral("no blank"));
    // With no blank at all, both directions answer 0.
    EXPECT_EQ(none.vm.previousInputIndex(-1), 0);
    EXPECT_EQ(none.vm.nextInputIndex(-1), 0);
}

TEST(TemplateDetailVM, RenamesACustomTemplateThroughTheStore) {
    TemplateStore store;
    const PNTemplatePtr record = store.add(QStringLiteral("Mine"), QStringLiteral("Tell ______"));
    // Commits the added record, so the renames below update an existing row.
    ASSERT_FALSE(store.context().save());

    TemplateDetailVM vm;
    openRecord(vm, store, record);
    TemplateStore::settle();
    EXPECT_TRUE(store.console.isEmpty()) << "loading writes nothing";

    vm.setTitle(QStringLiteral("Renamed"));
    TemplateStore::settle();
    // A changed title on a record that has a title is saved and reported once.
    EXPECT_EQ(store.console, QStringList{QStringLiteral("\u2705 Updated Template")});
    EXPECT_EQ(store.sql(QStringLiteral("SELECT title FROM PNTemplate")), QStringLiteral("Renamed"));

    // An empty title is stored and shown as "Untitled", with one save.
    store.console.clear();
    QSignalSpy titles(&vm, &TemplateDetailVM::titleChanged);
    vm.setTitle(QString());
    TemplateStore::settle();
    EXPECT_EQ(vm.title(), QStringLiteral("Untitled"));
    EXPECT_EQ(store.sql(QStringLiteral("SELECT title FROM PNTemplate")), QStringLiteral("Untitled"));
    EXPECT_EQ(store.console, QStringList{QStringLiteral("\u2705 Updated Template")});

    // The same title again writes nothing.
    store.console.clear();
    vm.setTitle(QStringLiteral("Untitled"));
    TemplateStore::settle();
    EXPECT_TRUE(store.console.isEmpty());
}

TEST(TemplateDetailVM, NoRenameIsSavedForBuiltInOrUntitledRecords) {
    TemplateStore store;
    const PNTemplatePtr untitled = store.add(std::nullopt, QStringLiteral("x ______"));
    ASSERT_FALSE(store.context().save());

    TemplateDetailVM custom;
    openRecord(custom, store, untitled);
    // The record has no title, so the new name is only shown and never written.
    custom.setTitle(QStringLiteral("Shown only"));

    TemplateDetailVM builtIn;
    builtIn.setViewContext(&store.context());
    builtIn.setTemplateName(QStringLiteral("Writer"));
    builtIn.loadTemplate();
    builtIn.setTitle(QStringLiteral("Other"));
    // A screen with a name but no custom record keeps both the rename and the delete from reaching
    // the store.
    builtIn.deleteTemplate();
    TemplateStore::settle();

    EXPECT_EQ(custom.title(), QStringLiteral("Shown only"));
    EXPECT_FALSE(untitled->title().has_value());
    // No pending changes and no console line show that neither screen touched the context.
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_TRUE(store.console.isEmpty());
}

TEST(TemplateDetailVM, DeletesAndReportsOnlyAfterTheSave) {
    TemplateStore store;
    const PNTemplatePtr record = store.add(QStringLiteral("Gone"), QStringLiteral("x"));
    ASSERT_FALSE(store.context().save());
    TemplateDetailVM vm;
    openRecord(vm, store, record);
    QSignalSpy deleted(&vm, &TemplateDetailVM::deleted);

    vm.deleteTemplate();
    EXPECT_EQ(deleted.count(), 0) << "the outcome is handled on the next turn";
    TemplateStore::settle();
    // The signal and the check-marked line come only after settle, once the row is gone.
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(store.console, QStringList{QStringLiteral("\u2705 Deleted Template")});
    EXPECT_EQ(store.sql(QStringLiteral("SELECT count(*) FROM PNTemplate")), QStringLiteral("0"));
}

TEST(TemplateDetailVM, FailedWritesPrintTheErrorAndNeverReportSuccess) {
    TemplateStore store;
    const PNTemplatePtr record = store.add(QStringLiteral("Kept"), QStringLiteral("x ______"));
    ASSERT_FALSE(store.context().save());
    TemplateDetailVM vm;
    openRecord(vm, store, record);
    QSignalSpy deleted(&vm, &TemplateDetailVM::deleted);
    store.refuseWrites();

    vm.setTitle(QStringLiteral("Typed"));
    TemplateStore::settle();
    EXPECT_EQ(vm.title(), QStringLiteral("Typed")) << "what the user typed stays";
    ASSERT_EQ(store.console.size(), 1);
    // Exactly one line is printed, and it carries the store's error text.
    EXPECT_TRUE(store.console.first().contains(QStringLiteral("disk says no"))) << store.console.first().toStdString();

    store.console.clear();
    vm.deleteTemplate();
    TemplateStore::settle();
    // A refused delete emits nothing and prints a line without the check mark, and the row keeps
    // its old title.
    EXPECT_EQ(deleted.count(), 0);
    ASSERT_EQ(store.console.size(), 1);
    EXPECT_FALSE(store.console.first().contains(QStringLiteral("\u2705")));
    EXPECT_EQ(store.sql(QStringLiteral("SELECT title FROM PNTemplate")), QStringLiteral("Kept"));

    // Nothing was rolled back: the next successful save writes both changes.
    store.allowWrites();
    // The refused rename and delete are still pending, so this save applies both and the row is
    // gone.
    ASSERT_FALSE(store.context().save());
    EXPECT_EQ(store.sql(QStringLiteral("SELECT count(*) FROM PNTemplate")), QStringLiteral("0"));
}
