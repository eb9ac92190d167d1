/*
 * Tests the template editor view model against a TemplateStore: composing a prompt from text and
 * custom-input blocks, following edits in the preview, removing blocks, and saving one record.
 * Each test builds an Editor, which wires the view model to the store's context and wraps its item
 * model in a tester that aborts on any inconsistent row change. A save finishes only after
 * TemplateStore::settle, so the saved signal and the console line are checked after it, and a
 * refused write shows what stays pending.
 */
#include "NewTemplateVM.h"
#include "TemplateStoreSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Member order matters: vm is built before tester, which needs vm.items(), and the constructor
// body sets the view context only once both exist.
struct Editor {
    explicit Editor(TemplateStore& store) { vm.setViewContext(&store.context()); }
    NewTemplateVM vm;
    QAbstractItemModelTester tester{vm.items(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    CustomTemplateItem* block(int row) const { return vm.items()->at(row); }
};

} // namespace

TEST(NewTemplateVM, StartsWithOneEmptyTextBlockAndNothingToSave) {
    TemplateStore store;
    Editor editor(store);
    EXPECT_EQ(editor.vm.title(), QStringLiteral("New Template"));
    ASSERT_EQ(editor.vm.items()->count(), 1);
    EXPECT_FALSE(editor.block(0)->isPlaceholder());
    EXPECT_EQ(editor.vm.promptPreview(), QStringLiteral("..."));
    EXPECT_FALSE(editor.vm.canSave());
    EXPECT_FALSE(editor.vm.previewShown());

    // Two empty blocks: one space can be saved, though there is no preview to show.
    editor.vm.addTextBlock();
    EXPECT_EQ(editor.vm.templateText(), QStringLiteral(" "));
    EXPECT_TRUE(editor.vm.canSave());
    EXPECT_FALSE(editor.vm.previewShown());
}

TEST(NewTemplateVM, ComposesFollowsEditsAndRemovesBlocks) {
    TemplateStore store;
    Editor editor(store);
    QSignalSpy previews(&editor.vm, &NewTemplateVM::previewChanged);
    editor.block(0)->setContent(QStringLiteral("Tell me about"));
    editor.vm.addCustomInputBlock();
    EXPECT_EQ(editor.vm.addTextBlock(), 2);
    editor.block(2)->setContent(QStringLiteral("Berlin and its history"));
    // Four emissions, one for each step above: the content of block 0, the custom input, the
    // appended text block and that block's content.
    EXPECT_EQ(previews.count(), 4) << "each edit and each append redraws the preview";
    EXPECT_EQ(editor.block(1)->content(), QStringLiteral("**______**"));
    // Blocks join with single spaces, and the blank shows between bold markers; the text after it
    // starts lower-case, so "Berlin" becomes "berlin".
    EXPECT_EQ(editor.vm.promptPreview(), QStringLiteral("Tell me about **______** berlin and its history"));
    EXPECT_EQ(editor.vm.previewHtml(), QStringLiteral("Tell me about <b>______</b> berlin and its history"));
    EXPECT_EQ(editor.vm.previewText(*editor.block(2)), QStringLiteral("berlin and its history"));

    // Removing the first block makes the custom input first; the rest keep their order.
    const QUuid inputId = editor.block(1)->id();
    editor.vm.removeItem(editor.block(0));
    ASSERT_EQ(editor.vm.items()->count(), 2);
    EXPECT_EQ(editor.block(0)->id(), inputId);
    // templateText holds the bare blank token, without the bold markers that the preview and the
    // block's content carry.
    EXPECT_EQ(editor.vm.templateText(), QStringLiteral("______ berlin and its history"));

    editor.vm.removeItem(editor.block(0));
    editor.vm.removeItem(editor.block(0));
    EXPECT_EQ(editor.vm.items()->count(), 0);
    EXPECT_EQ(editor.vm.promptPreview(), QStringLiteral("..."));
    EXPECT_FALSE(editor.vm.canSave());
}

TEST(NewTemplateVM, DoneSavesOneRecordAsComposed) {
    TemplateStore store;
    Editor editor(store);
    QSignalSpy saved(&editor.vm, &NewTemplateVM::saved);
    editor.vm.setTitle(QString());
    editor.block(0)->setContent(QStringLiteral("Write a poem about"));
    editor.vm.addCustomInputBlock();
    // addTextBlock returns the new row, here 2; the stored prompt below shows this block with its
    // leading space dropped, its first letter lowered and its trailing dots gone.
    editor.block(editor.vm.addTextBlock())->setContent(QStringLiteral(" In the style of Shakespeare..."));

    editor.vm.saveTemplate();
    // The save completes on a later turn, so nothing is reported before settle.
    EXPECT_EQ(saved.count(), 0);
    TemplateStore::settle();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(store.console, QStringList{QStringLiteral("\u2705 Saved Template")});
    // The concatenation checks that the empty title is stored as an empty string and that id and
    // createdAt are both set, hence "1|1".
    EXPECT_EQ(store.sql(QStringLiteral("SELECT title || '|' || prompt || '|' || (id IS NOT NULL) || '|' || "
                                       "(createdAt IS NOT NULL) FROM PNTemplate")),
              QStringLiteral("|Write a poem about ______ in the style of Shakespeare|1|1"));
}

TEST(NewTemplateVM, FailedSaveKeepsTheEditorAndReportsNoSuccess) {
    TemplateStore store;
    Editor editor(store);
    QSignalSpy saved(&editor.vm, &NewTemplateVM::saved);
    editor.block(0)->setContent(QStringLiteral("Keep me"));
    store.refuseWrites();

    editor.vm.saveTemplate();
    TemplateStore::settle();
    EXPECT_EQ(saved.count(), 0);
    ASSERT_EQ(store.console.size(), 1);
    EXPECT_TRUE(store.console.first().contains(QStringLiteral("disk says no")));
    EXPECT_EQ(editor.vm.templateText(), QStringLiteral("Keep me"));
    EXPECT_EQ(store.sql(QStringLiteral("SELECT count(*) FROM PNTemplate")), QStringLiteral("0"));

    // The unsaved record is written by the next successful save, which inserts one more.
    store.allowWrites();
    store.console.clear();
    editor.vm.saveTemplate();
    TemplateStore::settle();
    EXPECT_EQ(saved.count(), 1);
    // The refused record is still pending in the context, so the retry writes it together with the
    // new one, giving 2 rows.
    EXPECT_EQ(store.sql(QStringLiteral("SELECT count(*) FROM PNTemplate")), QStringLiteral("2"));
}
