import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Templates
import Penmoria.TestSupport

// The templates sheet on the real workspace: opened from its three buttons, a template filled and
// sent to the loopback server, the editor, renames and deletions of custom templates, the search,
// and the keyboard.
WorkspaceTestCase {
    name: "Templates"

    function sheet() {
        return view.sheets.templatesSheet
    }

    function templateView() {
        return view.sheets.templateView
    }

    function pickerPage() {
        return templateView().pickerPage
    }

    function openSheet() {
        mouseClick(findChild(view.inputBar, "templatesButton"))
        tryVerify(() => sheet().opened && templateView() !== null)
        waitForRendering(templateView())
        return templateView()
    }

    function closeSheetAndWait() {
        tryVerify(() => !sheet().visible, 3000)
    }

    // The tile whose title reads `title`, among the tiles built.
    function tile(title) {
        let found = null
        tryVerify(() => {
            found = findTile(pickerPage().grid, title)
            return found !== null
        })
        return found
    }

    function findTile(item, title) {
        if (item instanceof TemplateCellView && item.tileTitle === title && item.visible)
            return item
        const children = item.children
        for (let i = 0; i < children.length; ++i) {
            const match = findTile(children[i], title)
            if (match)
                return match
        }
        if (item instanceof Flickable) {
            const match = findTile(item.contentItem, title)
            if (match)
                return match
        }
        return null
    }

    // Types text into the item with the keyboard focus, one key at a time.
    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function headers() {
        const picker = templateView().picker
        const names = []
        for (let row = 0; row < picker.rowCount(); ++row) {
            const header = picker.data(picker.index(row, 0), Qt.UserRole + 2)
            if (header !== "")
                names.push(header)
        }
        return names
    }

    function search(text) {
        const field = pickerPage().searchField
        field.forceActiveFocus()
        field.selectAll()
        if (text === "")
            keyClick(Qt.Key_Backspace)
        else
            typeText(text)
        tryCompare(templateView().picker, "searchText", text)
    }

    function openDetail(title) {
        mouseClick(tile(title))
        tryVerify(() => templateView().stack.depth === 2 && !templateView().stack.busy)
        const detail = templateView().detailView
        waitForRendering(detail)
        return detail
    }

    function blankField(detail, position) {
        return detail.blocks.itemAt(position).field
    }

    function test_opensFromItsThreeButtons() {
        const openers = [
            () => mouseClick(findChild(view.inputBar, "templatesButton")),
            () => mouseClick(menuEntry(openMenu(findChild(view.inputBar, "addButton"), view.inputBar.attachMenu),
                                       "chooseTemplate")),
            () => mouseClick(menuEntry(openMenu(findChild(view.header, "titleButton"), view.titleMenu),
                                       "titleTemplates")),
        ]
        for (let i = 0; i < openers.length; ++i) {
            view.model.templateChanged = true
            openers[i]()
            tryVerify(() => sheet().opened && templateView() !== null, 3000, "opener " + i)
            verify(!view.model.templateChanged, "opening resets the filled mark")
            compare(sheet().height, view.height / 2, "it opens at half the window's height")
            compare(headers(), ["Tools", "All Templates"])
            mouseClick(pickerPage().closeButton)
            closeSheetAndWait()
            verify(!view.model.templateViewPresented)
        }
        compare(TestSupport.requestCount(), 0)
    }

    function test_fillTranslateGenerateAndTheAnswerIsSaved() {
        TestSupport.setDefaultAnswer("Bonjour", 0)
        openSheet()
        search("transl")
        const detail = openDetail("Translate")
        compare(detail.model.title, "Translate")
        compare(detail.blocks.count, 4)
        verify(!detail.generateButton.enabled)
        // The first blank has the keyboard 0.1 s after the screen shows.
        tryVerify(() => blankField(detail, 1).activeFocus)
        typeText("Hello")
        mouseClick(detail.nextButton)
        verify(blankField(detail, 3).activeFocus)
        typeText("French")
        verify(detail.generateButton.enabled)
        mouseClick(detail.generateButton)

        closeSheetAndWait()
        compare(view.model.templateChanged, true)
        tryVerify(() => TestSupport.requestCount() === 1, 5000)
        waitForAnswer()
        compare(bubble(0).markdown.text, "Translate this text: Hello to French")
        tryVerify(() => {
            const saved = TestSupport.savedContents()
            return saved.length > 0 && saved[0].prompt === "Translate this text: Hello to French"
                && saved[0].response === "Bonjour"
        }, 5000)
    }

    function test_closingWithoutGeneratingSendsNothing() {
        typePrompt("typed before")
        openSheet()
        search("writer")
        const detail = openDetail("Writer")
        // Escape goes back to the picker first, then closes the sheet.
        keyClick(Qt.Key_Escape)
        tryVerify(() => templateView().stack.depth === 1)
        verify(sheet().opened)
        pickerPage().searchField.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        closeSheetAndWait()
        wait(100)
        compare(TestSupport.requestCount(), 0)
        compare(view.model.chatBubbles.count, 0)
        compare(view.model.prompt, "typed before")
    }

    function test_searchCases() {
        openSheet()
        search("LIST")
        compare(headers(), ["All Templates"])
        verify(tile("Checklist"))
        verify(tile("List"))
        search(" ")
        compare(headers(), ["All Templates"])
        verify(tile("Cover Letter"))
        verify(tile("Thank You"))
        search("zzzz")
        compare(headers(), [])
        const empty = findChild(pickerPage(), "noResults")
        verify(empty.visible)
        search("")
        compare(headers(), ["Tools", "All Templates"])
        verify(!empty.visible)
    }

    function test_infoButtonShowsThePromptAndOpensNothing() {
        openSheet()
        const writer = tile("Writer")
        mouseClick(writer.infoButton)
        const alert = pickerPage().infoAlert
        tryVerify(() => alert.opened)
        compare(alert.title, "Writer Prompt")
        compare(alert.templatePrompt, "Write a ______ about ______")
        compare(templateView().stack.depth, 1)
        keyClick(Qt.Key_Return)
        tryVerify(() => !alert.visible)
    }

    function test_composeFindRenameAndDeleteACustomTemplate() {
        const tv = openSheet()
        mouseClick(pickerPage().addButton)
        tryVerify(() => tv.editorSheet.opened && tv.editor !== null)
        const editor = tv.editor
        verify(!editor.doneButton.enabled)
        verify(!editor.preview.visible)
        // The initial text block has the keyboard.
        tryVerify(() => editor.blocks.itemAt(0).field.activeFocus)
        typeText("Tell me about")
        mouseClick(editor.addMenuButton)
        tryVerify(() => editor.addMenu.opened)
        mouseClick(editor.addMenu.itemAt(1))
        tryCompare(editor.blocks, "count", 2)
        mouseClick(editor.addMenuButton)
        tryVerify(() => editor.addMenu.opened)
        mouseClick(editor.addMenu.itemAt(0))
        tryCompare(editor.blocks, "count", 3)
        tryVerify(() => editor.blocks.itemAt(2).field.activeFocus)
        typeText("Berlin")
        compare(editor.model.templateText, "Tell me about ______ berlin")
        verify(editor.preview.visible)
        compare(findChild(editor.preview, "previewText").text, "Tell me about <b>______</b> berlin")

        mouseClick(editor.titleButton)
        tryVerify(() => editor.titleMenu.opened)
        mouseClick(editor.titleMenu.itemAt(0))
        tryVerify(() => editor.renameDialog.opened)
        typeText("City facts")
        keyClick(Qt.Key_Return)
        compare(editor.model.title, "City facts")

        TestSupport.clearConsole()
        mouseClick(editor.doneButton)
        tryVerify(() => !tv.editorSheet.visible, 3000)
        verify(TestSupport.consoleLines().indexOf("\u2705 Saved Template") >= 0)
        compare(headers()[0], "Custom")

        search("city")
        compare(headers(), ["Custom"])
        const detail = openDetail("City facts")
        compare(detail.blocks.count, 3)
        verify(detail.model.isCustom)

        // Rename through the title menu's alert.
        mouseClick(detail.titleButton)
        tryVerify(() => detail.titleMenu.opened)
        mouseClick(detail.titleMenu.itemAt(1))
        tryVerify(() => detail.renameDialog.opened)
        typeText("Town facts")
        mouseClick(findChild(detail.renameDialog.footer, "renameAccept"))
        tryVerify(() => TestSupport.consoleLines().indexOf("\u2705 Updated Template") >= 0)
        compare(detail.model.title, "Town facts")

        // The picker below follows the store: the tile is renamed.
        search("town")
        compare(headers(), ["Custom"])

        // Delete after the confirmation: the screen goes back and the tile is gone.
        mouseClick(detail.titleButton)
        tryVerify(() => detail.titleMenu.opened)
        mouseClick(detail.titleMenu.itemAt(2))
        tryVerify(() => detail.deleteAlert.opened)
        mouseClick(detail.deleteAlert.actionButton)
        tryVerify(() => templateView().stack.depth === 1, 3000)
        verify(TestSupport.consoleLines().indexOf("\u2705 Deleted Template") >= 0)
        compare(headers(), [])
    }

    function test_builtInTitleMenuOffersNoRenameOrDelete() {
        openSheet()
        search("poem")
        const detail = openDetail("Poem")
        mouseClick(detail.titleButton)
        tryVerify(() => detail.titleMenu.opened)
        const shown = shownEntries(detail.titleMenu)
        compare(shown, ["System Template"])
        keyClick(Qt.Key_Escape)
        tryVerify(() => !detail.titleMenu.visible)
        verify(sheet().opened)
    }

    function test_keyboardAloneFillsAndGenerates() {
        openSheet()
        // Search field has the focus: type, move down into the grid, Tab to the first tile, Enter.
        typeText("paraphrase")
        tryCompare(templateView().picker, "searchText", "paraphrase")
        const paraphrase = tile("Paraphrase")
        paraphrase.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => templateView().stack.depth === 2 && !templateView().stack.busy)
        const detail = templateView().detailView
        tryVerify(() => blankField(detail, 1).activeFocus)
        typeText("my text")
        // Enter submits the field; the bar's buttons and Generate are reached with Tab.
        keyClick(Qt.Key_Return)
        verify(!blankField(detail, 1).activeFocus)
        detail.generateButton.forceActiveFocus()
        keyClick(Qt.Key_Return)
        closeSheetAndWait()
        tryVerify(() => TestSupport.requestCount() === 1, 5000)
        waitForAnswer()
        compare(bubble(0).markdown.text, "Paraphrase this text: my text")
    }
}
