import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport
import Penmoria.Core

WorkspaceTestCase {
    name: "History"

    property var history: null

    // The store holds exactly these chats ([prompt, answer, minutes ago]); then the sheet is opened
    // from the toolbar and its list has settled.
    function openHistory(chats) {
        TestSupport.deleteSavedChats()
        for (const chat of chats)
            TestSupport.saveChat(chat[0], chat[1], chat[2])
        mouseClick(findChild(view.header, "historyButton"))
        const sheet = view.sheets.historySheet
        tryVerify(() => sheet.opened && sheet.screen !== null)
        history = sheet.screen
        tryVerify(() => history.chats.content !== 0) // no longer loading
        waitForRendering(history)
        return history
    }

    function listPage() { return history.listPage }

    function row(index) {
        const list = listPage().list
        list.positionViewAtIndex(index, 0)
        let item = null
        tryVerify(() => (item = list.itemAtIndex(index)) !== null)
        tryVerify(() => item.title !== "" || item.preview !== "")
        return item
    }

    function rowTitles() {
        const titles = []
        for (let i = 0; i < history.chats.count; ++i)
            titles.push(row(i).title)
        return titles
    }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function search(text) {
        const field = listPage().searchField
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Backspace)
        typeText(text)
        compare(history.chats.searchText, text)
        tryVerify(() => history.chats.content !== 0 && !history.chats.canFetchMore(history.chats.index(-1, 0)))
    }

    function openRow(index) {
        tryVerify(() => !history.stack.busy)
        mouseClick(row(index))
        tryVerify(() => history.stack.depth === 2 && !history.stack.busy)
        const detail = history.stack.currentItem
        waitForRendering(detail)
        return detail
    }

    readonly property var three: [
        ["Oldest apple prompt", "An **old** answer.", 30],
        ["Middle pear prompt", "\n\nFirst paragraph.\n\nSecond paragraph.", 20],
        ["Newest plum prompt", "Only in the ANSWER: apple pie.", 10],
    ]

    function test_emptyStoreShowsNoChats() {
        openHistory([])
        compare(history.chats.content, 1) // noChats
        verify(findChild(listPage(), "noChats").visible)
        verify(!listPage().list.visible)
        search("anything")
        verify(findChild(listPage(), "noChats").visible)
    }

    function test_rowsNewestFirstWithPreview() {
        openHistory(three)
        compare(rowTitles(), ["Newest plum prompt", "Middle pear prompt", "Oldest apple prompt"])
        compare(row(1).preview, "First paragraph. Second paragraph.")
        compare(row(2).preview, "An old answer.")
    }

    function test_searchFromTheKeyboard() {
        openHistory(three)
        // The search field has the keyboard when the sheet opens.
        verify(listPage().searchField.activeFocus)
        const first = row(0)
        typeText("APPLE")
        tryVerify(() => history.chats.count === 2)
        // The list is not rebuilt: the first row, found again, keeps its delegate.
        compare(listPage().list.itemAtIndex(0), first)
        compare(rowTitles(), ["Newest plum prompt", "Oldest apple prompt"])
        search("zzz")
        verify(findChild(listPage(), "noResults").visible)
        compare(findChild(listPage(), "noResults").message, "We couldn\u2019t find any chats matching your search.")
        search("")
        compare(history.chats.count, 3)
    }

    function test_openChatShowsItsBubblesAndGoesBack() {
        openHistory(three)
        let detail = openRow(1)
        verify(detail.chat.dateText !== "")
        compare(findChild(detail, "dateHeader").text, detail.chat.dateText)
        compare(detail.promptBubble.markdown.text, "Middle pear prompt")
        compare(detail.responseBubble.markdown.text, "\n\nFirst paragraph.\n\nSecond paragraph.")
        verify(!findChild(detail.promptBubble, "optionsButton").visible)
        verify(findChild(detail.responseBubble, "optionsButton").visible)
        // The list under the saved chat is out of the keyboard's reach.
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            verify(!listPage().searchField.activeFocus && !listPage().list.activeFocus && !listPage().closeButton.activeFocus)
        }
        mouseClick(detail.backButton)
        tryVerify(() => history.stack.depth === 1)

        // Escape goes back a screen first, and only then closes the sheet.
        detail = openRow(0)
        keyClick(Qt.Key_Escape)
        tryVerify(() => history.stack.depth === 1)
        verify(view.sheets.historySheet.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.sheets.historySheet.visible)
        verify(!view.model.historyViewPresented)
        // Closing the sheet puts the keyboard back on the prompt.
        tryVerify(() => view.inputBar.promptField.activeFocus)
    }

    function test_savedChatBubbleActions() {
        openHistory([["Say **hi**", "# Title\n\nSome **bold** words.", 5]])
        const detail = openRow(0)

        // The answer's "Options" menu: no "Retry"; Copy puts the plain text on the clipboard.
        const answer = detail.responseBubble
        let menu = openOptionsMenu(answer)
        compare(shownEntries(menu), ["Speak", "Copy", "Share", "Export"])
        mouseClick(menuEntry(menu, "copyEntry"))
        compare(TestSupport.clipboardText(), "Title\n\nSome bold words.")

        // Each bubble has its own pending export.
        menu = openOptionsMenu(answer)
        openMenu(menu.itemAt(4), menu.exportMenu)
        mouseClick(menuEntry(menu.exportMenu, "exportPDF"))
        verify(answer.bubbleActions.exporter.presented)
        compare(answer.bubbleActions.exporter.fileType, "com.adobe.pdf")
        tryVerify(() => answer.exportDialogs.saveDialog && answer.exportDialogs.saveDialog.visible)
        answer.exportDialogs.saveDialog.rejected()
        tryVerify(() => TestSupport.consoleLines().includes("The operation was cancelled."))

        const prompt = detail.promptBubble
        mouseClick(prompt.markdown, 10, 10, Qt.RightButton)
        tryVerify(() => prompt.contextMenu.opened)
        compare(shownEntries(prompt.contextMenu), ["Speak", "Copy", "Share", "Export"])
        openMenu(prompt.contextMenu.itemAt(4), prompt.contextMenu.exportMenu)
        mouseClick(menuEntry(prompt.contextMenu.exportMenu, "exportMarkdown"))
        compare(prompt.bubbleActions.exporter.fileType, "net.daringfireball.markdown")
        compare(answer.bubbleActions.exporter.fileType, "com.adobe.pdf")
        tryVerify(() => prompt.exportDialogs.saveDialog && prompt.exportDialogs.saveDialog.visible)
        const saveDialog = prompt.exportDialogs.saveDialog
        verify(String(saveDialog.selectedFile).endsWith("/Export.md"), saveDialog.selectedFile)
        const url = TestSupport.fileUrl("prompt.md")
        saveDialog.selectedFile = url
        saveDialog.accepted()
        tryVerify(() => TestSupport.consoleLines().includes("Saved to " + url))
        compare(TestSupport.fileText(url), "Say **hi**")
    }

    // The saved chat's exporter is the workspace's: it asks before replacing a file and shows a
    // failed write.
    function test_savedChatExportAsksBeforeReplacingAndShowsFailures() {
        openHistory([["Prompt", "The saved answer", 5]])
        const answer = openRow(0).responseBubble
        const dialogs = answer.exportDialogs
        function exportTo(url) {
            answer.bubbleActions.exportMessage(answer.markdown.text, "public.plain-text")
            tryVerify(() => dialogs.saveDialog && dialogs.saveDialog.visible)
            dialogs.saveDialog.selectedFile = url
            dialogs.saveDialog.accepted()
        }
        const url = TestSupport.fileUrl("existing.txt")
        TestSupport.writeFile(url, "the earlier file")
        exportTo(url)
        tryVerify(() => dialogs.replaceAlert && dialogs.replaceAlert.opened)
        mouseClick(dialogs.replaceAlert.cancelButton)
        tryVerify(() => TestSupport.consoleLines().includes("The operation was cancelled."))
        compare(TestSupport.fileText(url), "the earlier file")
        exportTo(url)
        tryVerify(() => dialogs.replaceAlert.opened)
        mouseClick(dialogs.replaceAlert.actionButton)
        tryVerify(() => TestSupport.consoleLines().includes("Saved to " + url))
        compare(TestSupport.fileText(url), "The saved answer")

        exportTo(TestSupport.fileUrl("missing/folder/answer.txt"))
        tryVerify(() => dialogs.failureAlert && dialogs.failureAlert.opened, 5000)
        verify(TestSupport.consoleLines().includes(dialogs.failureAlert.message))
        mouseClick(dialogs.failureAlert.actionButton)
        tryVerify(() => !dialogs.failureAlert.visible)
        compare(answer.bubbleActions.exporter.failureMessage, "")
    }

    function test_noSpeechServiceUntilTheFirstSpeak() {
        openHistory([["Prompt text", "Answer text to read aloud for a while.", 5]])
        const detail = openRow(0)
        // The engine can take seconds to start: no speech service until the first Speak.
        compare(detail.chat.speechManager, null)
        compare(detail.promptBubble.actions.speechManager, null)
        compare(detail.responseBubble.actions.speechManager, null)
    }

    // Both bubbles speak through the screen's one speech service: while the answer is read aloud,
    // the prompt's menu offers "Stop Speaking", and choosing it from the keyboard stops it.
    function test_savedChatSpeechIsSharedByItsBubbles() {
        TestSupport.resetSpeech()
        openHistory([["Say **hi**", "# Title\n\nSome **bold** words.", 5]])
        const detail = openRow(0)
        const answer = detail.responseBubble
        let menu = openOptionsMenu(answer)
        mouseClick(menuEntry(menu, "speakEntry"))
        tryVerify(() => TestSupport.spokenUtterances().length === 1)
        compare(TestSupport.spokenUtterances()[0].text, "Title\n\nSome bold words.")

        const prompt = detail.promptBubble
        mouseClick(prompt.markdown, 10, 10, Qt.RightButton)
        menu = openMenu(null, prompt.contextMenu)
        tryCompare(menuEntry(menu, "speakEntry"), "text", "Stop Speaking")
        const stops = TestSupport.speechStopCount()
        keyClick(Qt.Key_Down)
        compare(menu.currentIndex, 0)
        keyClick(Qt.Key_Return)
        tryVerify(() => TestSupport.speechStopCount() > stops)
        tryVerify(() => !prompt.contextMenu.visible)
        compare(TestSupport.spokenUtterances().length, 1)
        menu = openOptionsMenu(answer)
        compare(menuEntry(menu, "speakEntry").text, "Speak")
        menu.close()
    }

    function test_deleteFromTheSavedChatScreen() {
        openHistory(three)
        const detail = openRow(0)
        let menu = openMenu(detail.titleButton, detail.titleMenu)
        mouseClick(menuEntry(menu, "deleteEntry"))
        tryVerify(() => detail.deleteAlert.opened)
        compare(detail.deleteAlert.title, "Delete Chat?")
        // Cancel leaves the record and the screen as they were.
        mouseClick(detail.deleteAlert.cancelButton)
        tryVerify(() => !detail.deleteAlert.visible)
        compare(history.stack.depth, 2)
        compare(TestSupport.savedContents().length, 3)

        menu = openMenu(detail.titleButton, detail.titleMenu)
        mouseClick(menuEntry(menu, "deleteEntry"))
        tryVerify(() => detail.deleteAlert.opened)
        mouseClick(detail.deleteAlert.actionButton)
        tryVerify(() => history.stack.depth === 1)
        verify(TestSupport.consoleLines().includes("\u2705 Deleted Chat"))
        compare(TestSupport.savedContents().length, 2)
        compare(rowTitles(), ["Middle pear prompt", "Oldest apple prompt"])
    }

    function test_deleteFromTheListWithMouseAndKeyboard() {
        openHistory(three)
        // Right-click a row: "Delete", then the alert's "Delete".
        const second = row(1)
        mouseClick(second, 40, 20, Qt.RightButton)
        tryVerify(() => second.contextMenu && second.contextMenu.opened)
        mouseClick(menuEntry(second.contextMenu, "rowDelete"))
        tryVerify(() => history.deleteAlert.opened)
        mouseClick(history.deleteAlert.actionButton)
        tryVerify(() => history.chats.count === 2 && !history.deleteAlert.visible)
        compare(rowTitles(), ["Newest plum prompt", "Oldest apple prompt"])

        // From the search field, Down selects the first row; Delete asks, Escape cancels.
        mouseClick(listPage().searchField)
        verify(listPage().searchField.activeFocus)
        keyClick(Qt.Key_Down)
        verify(listPage().list.activeFocus)
        keyClick(Qt.Key_Down)
        compare(listPage().list.currentIndex, 1)
        keyClick(Qt.Key_Delete)
        tryVerify(() => history.deleteAlert.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !history.deleteAlert.visible)
        compare(history.chats.count, 2)
        verify(view.sheets.historySheet.opened)
        listPage().list.forceActiveFocus()
        keyClick(Qt.Key_Delete)
        tryVerify(() => history.deleteAlert.opened)
        mouseClick(history.deleteAlert.actionButton)
        tryVerify(() => history.chats.count === 1)
        compare(rowTitles(), ["Newest plum prompt"])
        compare(TestSupport.savedContents().length, 1)
        // Enter opens the selected chat.
        listPage().list.forceActiveFocus()
        listPage().list.currentIndex = 0
        keyClick(Qt.Key_Return)
        tryVerify(() => history.stack.depth === 2)
    }

    function test_answerSavedWhileOpenAppears() {
        openHistory(three)
        search("ocean")
        compare(history.chats.count, 0)
        TestSupport.setDefaultAnswer("Waves of the ocean.", 0)
        view.model.prompt = "Write about the sea."
        view.model.sendPrompt(view.chatProvider)
        tryVerify(() => history.chats.count === 1, 10000)
        compare(row(0).title, "Write about the sea.")
        search("")
        compare(rowTitles()[0], "Write about the sea.")
    }
}
