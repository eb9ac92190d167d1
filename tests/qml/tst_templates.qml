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

    function finishTest() {
        TestSupport.deleteTemplates()
    }

    function sheet() {
        return view.sheets.templatesSheet
    }

    // Null until the sheet, made ahead once the window has drawn, has made its picker.
    function templateView() {
        return sheet() ? sheet().templateView : null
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
        return findCell(item, cell => cell.tileTitle === title)
    }

    // The first shown tile under `item` that passes `test`.
    function findCell(item, test) {
        if (item instanceof TemplateCellView && item.visible && test(item))
            return item
        const children = item.children
        for (let i = 0; i < children.length; ++i) {
            const match = findCell(children[i], test)
            if (match)
                return match
        }
        if (item instanceof Flickable) {
            const match = findCell(item.contentItem, test)
            if (match)
                return match
        }
        return null
    }

    // The tile the grid's keyboard is on, checked to lie wholly inside the grid's viewport.
    function currentCell(step) {
        const grid = pickerPage().grid
        let cell = null
        tryVerify(() => {
            cell = findCell(grid, c => c.current)
            if (!cell)
                return false
            const top = cell.mapToItem(grid, 0, 0).y
            return top >= 0 && top + cell.height <= grid.height + 0.5
        }, 2000, "the current tile is built and scrolled into view " + (step || ""))
        return cell
    }

    function findHeader(item, text) {
        if (item.objectName === "sectionHeader" && item.visible && item.text === text)
            return item
        const children = item instanceof Flickable ? item.contentItem.children : item.children
        for (let i = 0; i < children.length; ++i) {
            const match = findHeader(children[i], text)
            if (match)
                return match
        }
        return null
    }

    function focusItem() {
        return view.Window.activeFocusItem
    }

    function isInside(item, ancestor) {
        for (let i = item; i; i = i.parent)
            if (i === ancestor)
                return true
        return false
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
            () => mouseClick(menuEntry(openAttachMenu(),
                                       "chooseTemplate")),
            () => mouseClick(menuEntry(openTitleMenu(),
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

    // Typing right after launch meets no frame spent making the picker ahead: it waits until the
    // keys stop, and is then made as before.
    function test_pickerWaitsWhileTheUserTypes() {
        const field = view.inputBar.promptField
        field.forceActiveFocus()
        const words = "plan a trip to the sea"
        for (let i = 0; i < words.length; ++i) {
            keyClick(words[i])
            wait(80)
            verify(sheet() === null || sheet().waitingRoom.grown === 0,
                   "no piece of the picker is drawn ahead while keys come: " + i)
        }
        compare(field.text, words)
        compare(view.model.prompt, words)
        tryVerify(() => templateView() !== null, 5000)
        tryVerify(() => sheet().waitingRoom.drawn, 5000, "the picker is drawn ahead once the keys stop")
        verify(!sheet().visible)
        compare(field.text, words)
    }

    // An answer streaming in meets no frame spent making the sheet ahead: it is made once the
    // answer has ended.
    function test_sheetWaitsWhileAnAnswerStreams() {
        TestSupport.setDefaultAnswer("one two three four five six seven eight nine ten eleven twelve", 250)
        send("A question")
        tryVerify(() => view.model.isLoading, 3000)
        // Longer than the quiet moment the sheet waits for.
        wait(1800)
        verify(view.model.isLoading, "the answer still streams")
        compare(sheet(), null)
        waitForAnswer()
        tryVerify(() => templateView() !== null, 5000, "made once the answer ended")
    }

    function test_pickerIsMadeAheadAndStaysOutOfReachUntilOpened() {
        // Made while the workspace idles, before anything opens the sheet.
        tryVerify(() => templateView() !== null, 5000)
        verify(!sheet().visible)
        compare(view.model.templateViewPresented, false)
        // Its first rows are laid out and drawn before it opens, and then it waits unseen.
        const waiting = tile("Writer")
        tryVerify(() => !templateView().visible, 3000, "the waiting picker ends hidden")
        // A click where its tile would be reaches the workspace, not the picker.
        mouseClick(waiting)
        compare(templateView().stack.depth, 1)
        compare(view.model.templateViewPresented, false)
        // Hidden, none of it takes the keyboard.
        view.inputBar.promptField.forceActiveFocus()
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_Tab)
            verify(!isInside(focusItem(), templateView()), "Tab stays out of the hidden picker: " + focusItem())
        }
        // Opening shows that picker, laid out in its columns, with the keyboard in its search field.
        const made = templateView()
        openSheet()
        verify(templateView() === made)
        verify(tile("Writer") === waiting, "the tiles made ahead are the ones shown")
        verify(pickerPage().searchField.activeFocus)
        compare(pickerPage().grid.columns, Math.floor((pickerPage().grid.width + 12) / 162))
        verify(tile("Writer"))
    }

    function test_gridReflowsWithTheWindowsWidth() {
        openSheet()
        const grid = pickerPage().grid
        const window = view.Window.window
        const wide = window.width
        const cases = [{width: 420, columns: 2}, {width: 560, columns: 3}, {width: wide, columns: 4}]
        for (const c of cases) {
            window.width = c.width
            tryCompare(grid, "columns", c.columns, 2000, "window " + c.width)
            verify(grid.tileWidth >= 150, "tiles stay at least 150 wide at " + c.width)
            // The tools' first row holds as many tiles as there are columns.
            const writer = tile("Writer")
            const row = writer.parent
            let shown = 0
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i] instanceof TemplateCellView && row.children[i].visible)
                    ++shown
            compare(shown, c.columns, "window " + c.width)
        }
        window.width = wide
    }

    // Presses the grabber, drags it by each step in turn (window points, up is negative) and checks
    // that the sheet's top follows the pointer before the release.
    function dragGrabber(steps) {
        const s = sheet()
        const overlay = s.parent
        const grabber = findChild(s.contentItem, "sheetGrabber")
        const start = grabber.mapToItem(overlay, grabber.width / 2, grabber.height / 2)
        const startHeight = s.height
        mousePress(overlay, start.x, start.y)
        for (const dy of steps) {
            mouseMove(overlay, start.x, start.y + dy)
            compare(s.height, Math.min(s.largeHeight, startHeight - dy), "the top follows the pointer")
        }
        mouseRelease(overlay, start.x, start.y + steps[steps.length - 1])
    }

    function test_sheetIsEnlargedAndReducedWithTheMouse() {
        openSheet()
        const s = sheet()
        const half = view.height / 2
        const full = view.height - 24
        const grabber = findChild(s.contentItem, "sheetGrabber")
        verify(grabber.visible && grabber.enabled)
        // A click switches between the two heights, and the picker below still takes clicks.
        mouseClick(grabber)
        tryCompare(s, "height", full)
        compare(s.y, view.height - full)
        mouseClick(grabber)
        tryCompare(s, "height", half)
        // A drag ends at the nearer height; far below half height it closes the sheet.
        const drags = [
            {steps: [-10, -60, -120, -200], height: full},
            {steps: [10, 60, 100], height: full},
            {steps: [30, 120, 200], height: half},
            {steps: [-30, -80], height: half},
        ]
        for (const drag of drags) {
            dragGrabber(drag.steps)
            tryCompare(s, "height", drag.height, 1000, JSON.stringify(drag.steps))
            verify(s.opened)
        }
        const tools = tile("Writer")
        mouseClick(tools)
        tryVerify(() => templateView().stack.depth === 2)
        keyClick(Qt.Key_Escape)
        tryVerify(() => templateView().stack.depth === 1 && !templateView().stack.busy)
        view.model.templateChanged = true
        view.model.prompt = "kept"
        dragGrabber([20, 100, 250])
        closeSheetAndWait()
        verify(!view.model.templateViewPresented)
        tryVerify(() => TestSupport.requestCount() === 1, 5000, "closing by a drag sends the filled prompt")
        waitForAnswer()
        // The next opening starts at half height again.
        openSheet()
        compare(s.height, half)
    }

    function test_sheetIsEnlargedAndReducedWithTheKeyboard() {
        openSheet()
        const s = sheet()
        const half = view.height / 2
        const field = pickerPage().searchField
        verify(field.activeFocus)
        // The shortcuts work from the search field and type nothing into it.
        keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
        tryCompare(s, "height", view.height - 24)
        keyClick(Qt.Key_Down, Qt.ControlModifier | Qt.ShiftModifier)
        tryCompare(s, "height", half)
        compare(field.text, "")
        verify(field.activeFocus)
        // The grabber is in the sheet's Tab chain; Space and Enter switch the height.
        const grabber = findChild(s.contentItem, "sheetGrabber")
        for (let i = 0; i < 8 && !grabber.activeFocus; ++i)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(grabber.activeFocus, "Shift+Tab reaches the grabber")
        keyClick(Qt.Key_Space)
        tryCompare(s, "height", view.height - 24)
        compare(grabber.Accessible.name, "Reduce")
        keyClick(Qt.Key_Return)
        tryCompare(s, "height", half)
        verify(s.opened)
    }

    function test_sheetsWithOneHeightHaveNoGrabber() {
        view.model.historyViewPresented = true
        const history = view.sheets.historySheet
        tryVerify(() => history.opened)
        const grabber = findChild(history.contentItem, "sheetGrabber")
        verify(!grabber.visible && !grabber.enabled)
        const height = history.height
        keyClick(Qt.Key_Down, Qt.ControlModifier | Qt.ShiftModifier)
        keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
        compare(history.height, height)
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            verify(!grabber.activeFocus)
        }
        keyClick(Qt.Key_Escape)
        tryVerify(() => !history.visible)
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

    // Whatever closes the sheet, a prompt a template has filled is sent once it has gone: the
    // "Close" button, Escape on the picker and a click outside the sheet (a drag: above).
    function test_closingByAnyMeansSendsAFilledPrompt() {
        const means = [
            {name: "Close button", close: () => mouseClick(pickerPage().closeButton)},
            {name: "Escape", close: () => keyClick(Qt.Key_Escape)},
            {name: "click outside", close: () => mouseClick(sheet().parent, sheet().parent.width / 2, 10)},
        ]
        for (let i = 0; i < means.length; ++i) {
            openSheet()
            view.model.prompt = "Filled " + i
            view.model.templateChanged = true
            means[i].close()
            closeSheetAndWait()
            verify(!view.model.templateViewPresented, means[i].name)
            tryVerify(() => TestSupport.requestCount() === i + 1, 5000, means[i].name + " sends the filled prompt")
            waitForAnswer()
        }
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

    // A record with neither title nor prompt, and one whose only blank is filled with a space: the
    // first leaves an empty prompt, the second a prompt of one space that the send refuses.
    function test_closingSendsOnlyAPromptWithText() {
        TestSupport.saveTemplate(null, null, 2)
        TestSupport.saveTemplate("Spaces", "______", 1)
        typePrompt("typed before")
        openSheet()
        compare(headers(), ["Custom", "Tools", "All Templates"])
        const bare = tile("NA")
        mouseClick(bare.infoButton)
        const alert = pickerPage().infoAlert
        tryVerify(() => alert.opened)
        compare(alert.title, "Untitled Prompt")
        compare(alert.templatePrompt, "NA")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !alert.visible)

        let detail = openDetail("NA")
        compare(detail.model.title, "Untitled")
        compare(detail.blocks.count, 0)
        verify(detail.generateButton.enabled, "a template without blanks generates at once")
        mouseClick(detail.generateButton)
        closeSheetAndWait()
        compare(view.model.prompt, "")
        verify(view.model.templateChanged)
        wait(100)
        compare(TestSupport.requestCount(), 0, "an empty prompt is not sent")

        openSheet()
        detail = openDetail("Spaces")
        tryVerify(() => blankField(detail, 0).activeFocus)
        keyClick(Qt.Key_Space)
        verify(detail.generateButton.enabled, "a blank holding a space is filled")
        mouseClick(detail.generateButton)
        closeSheetAndWait()
        compare(view.model.prompt, " ")
        wait(100)
        compare(TestSupport.requestCount(), 0, "a prompt of spaces is refused by the send")
        compare(view.model.chatBubbles.count, 0)
    }

    function test_closingWhileAnAnswerComesSendsNothingMore() {
        TestSupport.setDefaultAnswer("one two three four five six seven eight", 300)
        send("A slow answer")
        tryVerify(() => view.model.isLoading && TestSupport.requestCount() === 1, 5000)
        openSheet()
        search("poem")
        const detail = openDetail("Poem")
        tryVerify(() => blankField(detail, 1).activeFocus)
        typeText("rain")
        mouseClick(detail.generateButton)
        closeSheetAndWait()
        compare(view.model.prompt, "Compose a poem about rain")
        verify(view.model.isLoading)
        wait(200)
        compare(TestSupport.requestCount(), 1, "the running answer refuses a second request")
        view.chatProvider.cancelStreamTask()
        tryVerify(() => !view.model.isLoading, 5000)
        compare(TestSupport.requestCount(), 1)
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
        keyClick(Qt.Key_Down)
        compare(currentCell().tileTitle, "Paraphrase")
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

    function test_arrowKeysMoveThroughTheWholeGrid() {
        openSheet()
        const grid = pickerPage().grid
        verify(pickerPage().searchField.activeFocus)
        keyClick(Qt.Key_Down)
        verify(grid.activeFocus)
        compare(currentCell().tileTitle, "Writer")
        verify(currentCell().keyboardCurrent)
        // Four columns: the tools' second row holds Plagiarism alone, then the sorted catalogue.
        const path = [
            [Qt.Key_Right, "Paraphrase"], [Qt.Key_Right, "Proofread"], [Qt.Key_Right, "Translate"],
            [Qt.Key_Right, "Plagiarism"], [Qt.Key_Left, "Translate"], [Qt.Key_Down, "Plagiarism"],
            [Qt.Key_Down, "Application"], [Qt.Key_Right, "Article"], [Qt.Key_Down, "Checklist"],
            [Qt.Key_Down, "Difference"], [Qt.Key_Down, "IG Caption"], [Qt.Key_End, "Workout"],
            [Qt.Key_Up, "Summary"], [Qt.Key_Home, "Writer"], [Qt.Key_Down, "Plagiarism"],
            [Qt.Key_Down, "Application"], [Qt.Key_Up, "Plagiarism"], [Qt.Key_Up, "Writer"],
        ]
        for (const [key, title] of path) {
            keyClick(key)
            compare(currentCell().tileTitle, title)
            verify(grid.activeFocus)
        }
        const header = findHeader(grid, "Tools")
        verify(header && header.mapToItem(grid, 0, 0).y >= 0, "the section header is shown with the first row")
        // Up from the first row goes back to the search field; Down returns to the same tile.
        keyClick(Qt.Key_Up)
        verify(pickerPage().searchField.activeFocus)
        verify(!currentCell("up to the search field").keyboardCurrent)
        keyClick(Qt.Key_Down)
        compare(currentCell("back down").tileTitle, "Writer")
        // Enter and Space open the current tile; back returns the keyboard to it.
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Return)
        tryVerify(() => templateView().stack.depth === 2 && !templateView().stack.busy)
        compare(templateView().detailView.model.templateName, "Workout")
        keyClick(Qt.Key_Escape)
        tryVerify(() => templateView().stack.depth === 1 && !templateView().stack.busy)
        tryVerify(() => grid.activeFocus)
        compare(currentCell("back from the fill-in screen").tileTitle, "Workout")
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Space)
        tryVerify(() => templateView().stack.depth === 2 && !templateView().stack.busy)
        compare(templateView().detailView.model.templateName, "TikTok")
        verify(sheet().opened)
        compare(TestSupport.requestCount(), 0)
    }

    function test_tabReachesTheShownControlsOnly() {
        openSheet()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Right)
        const paraphrase = currentCell()
        compare(paraphrase.tileTitle, "Paraphrase")
        // One turn of Tab from the grid: the current tile's info button, out of the grid, round
        // the sheet's bar and search field and back to the grid.
        const met = []
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab)
            const item = focusItem()
            verify(item.visible && item.enabled, item.objectName)
            met.push(item.objectName)
        }
        compare(met, ["infoButton", "sheetGrabber", "closeButton", "addTemplateButton", "searchField", "templateGrid"])
        keyClick(Qt.Key_Tab)
        verify(focusItem() === paraphrase.infoButton, "Tab reaches the current tile's info button")
        keyClick(Qt.Key_Space)
        const alert = pickerPage().infoAlert
        tryVerify(() => alert.opened)
        compare(alert.title, "Paraphrase Prompt")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !alert.visible)
        compare(templateView().stack.depth, 1)
        // An arrow key from the info button moves the tile, and the grid holds the keyboard again.
        paraphrase.infoButton.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(currentCell().tileTitle, "Proofread")
        verify(focusItem() === pickerPage().grid, String(focusItem()))
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(pickerPage().searchField.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(focusItem() === pickerPage().grid, "Tab enters the grid itself, not a remembered info button")

        // Under a pushed fill-in screen nothing of the picker is reachable.
        keyClick(Qt.Key_Return)
        tryVerify(() => templateView().stack.depth === 2 && !templateView().stack.busy)
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            const item = focusItem()
            verify(item.visible, item.objectName)
            verify(!isInside(item, pickerPage()), "Tab stays out of the covered picker: " + item.objectName)
        }
    }

    // Each press of the fill-in screen's back button or of Escape goes back one screen: the editor's
    // sheet closes alone, and only Escape on the picker closes the templates sheet, sending nothing.
    function test_backButtonAndEscapeEachGoBackOneScreen() {
        const tv = openSheet()
        const detail = openDetail("Translate")
        mouseClick(detail.backButton)
        tryVerify(() => tv.stack.depth === 1 && !tv.stack.busy)
        verify(sheet().opened)

        mouseClick(pickerPage().addButton)
        tryVerify(() => tv.editorSheet.opened && tv.editor !== null)
        tryVerify(() => tv.editor.blocks.itemAt(0).field.activeFocus)
        typeText("Half written")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !tv.editorSheet.visible)
        verify(sheet().opened, "Escape in the editor leaves the picker's sheet open")
        compare(tv.stack.depth, 1)

        // The keyboard is back in the picker: Escape now closes the sheet.
        verify(isInside(focusItem(), tv), String(focusItem()))
        keyClick(Qt.Key_Escape)
        closeSheetAndWait()
        compare(view.model.templateViewPresented, false)
        compare(TestSupport.requestCount(), 0)
        compare(TestSupport.consoleLines().indexOf("\u2705 Saved Template"), -1)
    }

    // A custom template filled, renamed and deleted with the keyboard alone: Tab reaches "Generate"
    // once every blank is filled, Enter opens the title menu, the arrows and Enter pick its entries,
    // and the alerts answer to Enter and Tab.
    function test_customTemplateIsFilledRenamedAndDeletedByKeyboard() {
        TestSupport.saveTemplate("City facts", "Tell me about ______ in brief", 1)
        const tv = openSheet()
        typeText("city")
        tryCompare(tv.picker, "searchText", "city")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryVerify(() => tv.stack.depth === 2 && !tv.stack.busy)
        const detail = tv.detailView
        tryVerify(() => blankField(detail, 1).activeFocus)
        // One turn of Tab from the blank back to it.
        const turn = () => {
            const met = []
            do {
                keyClick(Qt.Key_Tab)
                met.push(focusItem().objectName)
            } while (focusItem() !== blankField(detail, 1) && met.length < 12)
            return met
        }
        compare(turn(), ["closeKeyboardButton", "previousButton", "nextButton", "sheetGrabber", "backButton",
                         "titleButton", "blankField"], "Generate is out of reach while the blank is empty")
        typeText("Rome")
        compare(turn(), ["closeKeyboardButton", "previousButton", "nextButton", "sheetGrabber", "backButton",
                         "titleButton", "generateButton", "blankField"])
        detail.titleButton.forceActiveFocus()

        // Rename: the menu's second entry, a new title typed over the old, Enter.
        keyClick(Qt.Key_Return)
        tryVerify(() => detail.titleMenu.opened)
        keyClick(Qt.Key_Down)
        compare(focusItem().objectName, "renameEntry")
        keyClick(Qt.Key_Return)
        tryVerify(() => detail.renameDialog.opened && focusItem().objectName === "renameField")
        typeText("Town facts")
        keyClick(Qt.Key_Enter)
        tryCompare(detail.model, "title", "Town facts")
        tryVerify(() => !detail.renameDialog.visible && focusItem() === detail.titleButton)
        compare(blankField(detail, 1).text, "Rome", "a rename keeps what was typed")

        // Delete: the menu's third entry, then the alert's action reached with Tab.
        keyClick(Qt.Key_Return)
        tryVerify(() => detail.titleMenu.opened)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(focusItem().objectName, "deleteEntry")
        keyClick(Qt.Key_Return)
        tryVerify(() => detail.deleteAlert.opened)
        while (focusItem().objectName !== "alertAction")
            keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Return)
        tryVerify(() => tv.stack.depth === 1 && !tv.stack.busy, 3000)
        compare(headers(), [])
        verify(sheet().opened)
    }

    // The editor with the keyboard alone: the add button opens its menu with Return or Enter, an
    // entry is picked with the arrows, a block is removed from its button, and Done saves.
    function test_editorIsUsedByKeyboardAlone() {
        const tv = openSheet()
        pickerPage().addButton.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => tv.editorSheet.opened && tv.editor !== null)
        const editor = tv.editor
        tryVerify(() => editor.blocks.itemAt(0).field.activeFocus)
        typeText("Describe")
        for (const key of [Qt.Key_Return, Qt.Key_Enter]) {
            editor.addMenuButton.forceActiveFocus()
            const blocks = editor.blocks.count
            keyClick(key)
            tryVerify(() => editor.addMenu.opened, 1000, "the add menu opens with " + key)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(focusItem().objectName, "addCustomInputEntry")
            keyClick(Qt.Key_Return)
            tryCompare(editor.blocks, "count", blocks + 1)
        }
        compare(editor.model.templateText, "Describe ______ ______")
        // The last blank's remove button, reached with Tab from the blank before it.
        const last = editor.blocks.itemAt(2)
        findChild(editor.blocks.itemAt(1), "removeButton").forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(isInside(focusItem(), last) && focusItem().objectName === "removeButton", focusItem().objectName)
        keyClick(Qt.Key_Return)
        tryCompare(editor.blocks, "count", 2)
        compare(editor.model.templateText, "Describe ______")
        editor.doneButton.forceActiveFocus()
        keyClick(Qt.Key_Enter)
        tryVerify(() => !tv.editorSheet.visible, 3000)
        verify(TestSupport.consoleLines().indexOf("\u2705 Saved Template") >= 0)
        compare(headers()[0], "Custom")
    }

    function test_aClickedTileBecomesTheKeyboardsTile() {
        openSheet()
        search("pr")
        // At full height every tile of the search is in view.
        keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
        tryCompare(sheet(), "height", view.height - 24)
        waitForRendering(pickerPage())
        mouseClick(tile("Pros & Cons"))
        tryVerify(() => templateView().stack.depth === 2 && !templateView().stack.busy)
        keyClick(Qt.Key_Escape)
        tryVerify(() => templateView().stack.depth === 1 && !templateView().stack.busy)
        pickerPage().grid.forceActiveFocus()
        compare(currentCell().tileTitle, "Pros & Cons")
        keyClick(Qt.Key_Left)
        compare(currentCell().tileTitle, "Product Idea")
        keyClick(Qt.Key_Up)
        compare(currentCell().tileTitle, "Proofread")
        search("s")
        compare(pickerPage().grid.currentTile, 0, "a new search starts at its first tile")
    }
}
