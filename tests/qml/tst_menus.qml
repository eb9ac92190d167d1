import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport
import Penmoria.Core

WorkspaceTestCase {
    name: "MenusAndAlerts"

    function test_titleMenuForms() {
        let menu = openTitleMenu()
        compare(shownEntries(menu), ["Templates", "AI Models", "Voices", "Bubble Color"])
        menu.close()

        TestSupport.setDefaultAnswer("slow answer in several pieces", 250)
        send("Describe a dream treehouse.")
        tryVerify(() => view.model.isLoading)
        menu = openTitleMenu()
        compare(shownEntries(menu), ["Generation in Progress"])
        verify(!menuEntry(menu, "generationInProgressLabel").enabled)
        menu.close()

        waitForAnswer()
        menu = openTitleMenu()
        compare(shownEntries(menu), ["Templates", "AI Models", "Voices", "Bubble Color", "Clear Chat"])
        menu.close()
    }

    function test_titleMenuEntriesSetTheirFlags() {
        let menu = openTitleMenu()
        mouseClick(menuEntry(menu, "titleModels"))
        verify(view.model.modelsViewPresented)
        compare(TestSupport.selectionHaptics(), 1)
        tryVerify(() => view.sheets.modelsSheet.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.sheets.modelsSheet.visible)
        verify(!view.model.modelsViewPresented)
        menu = openTitleMenu()
        mouseClick(menuEntry(menu, "titleTemplates"))
        verify(view.model.templateViewPresented)
        verify(!view.model.templateChanged)
        tryVerify(() => view.sheets.templatesSheet.opened)
        view.sheets.templatesSheet.close()
        tryVerify(() => !view.sheets.templatesSheet.visible)
        verify(!view.model.templateViewPresented)
        mouseClick(findChild(view.header, "settingsButton"))
        verify(view.model.settingsViewPresented)
        tryVerify(() => view.sheets.settingsSheet.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.sheets.settingsSheet.visible)
        mouseClick(findChild(view.header, "historyButton"))
        verify(view.model.historyViewPresented)
        compare(TestSupport.selectionHaptics(), 2) // the toolbar gives none
    }

    function test_clearChatAlert() {
        send("Write a pun about pineapples.")
        waitForAnswer()
        let menu = openTitleMenu()
        mouseClick(menuEntry(menu, "titleClearChat"))
        const alert = view.alerts.clearChatAlert
        verify(view.model.clearChatAlertPresented)
        tryVerify(() => alert.opened)
        compare(alert.title, "Clear Chat")
        compare(alert.message, "Are you sure you want to clear the chat?")
        mouseClick(alert.cancelButton)
        tryVerify(() => !alert.visible)
        verify(!view.model.clearChatAlertPresented)
        compare(view.model.chatBubbles.count, 2)

        // Escape closes it too and writes the flag back.
        view.model.clearChatAlertPresented = true
        tryVerify(() => alert.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.model.clearChatAlertPresented)
        compare(view.model.chatBubbles.count, 2)

        typePrompt("left in the field")
        view.model.clearChatAlertPresented = true
        tryVerify(() => alert.opened)
        mouseClick(alert.actionButton)
        tryCompare(view.model.chatBubbles, "count", 0)
        compare(view.model.prompt, "")
        verify(!view.model.clearChatAlertPresented)
    }

    function test_errorAlertAndTryAgain() {
        TestSupport.enqueueStatus("", 503, "{\"error\":\"busy\"}")
        send("Write a short story with a surprise ending.")
        // Made when the answer fails.
        tryVerify(() => view.alerts.errorAlert && view.alerts.errorAlert.opened, 5000)
        const alert = view.alerts.errorAlert
        compare(alert.title, "Error")
        compare(alert.message, "Our servers are having issues right now. Check the status page or try again shortly.\n\nError: {\"error\":\"busy\"}")
        compare(findChild(alert, "alertMessage").text, alert.message)
        // The empty answer row goes when the request has ended, which may be after the alert shows.
        tryCompare(view.model.chatBubbles, "count", 1)
        tryVerify(() => !view.model.isLoading)
        const requestsBefore = TestSupport.requestCount()
        mouseClick(alert.actionButton)
        tryVerify(() => !alert.visible)
        verify(!view.chatProvider.fetchFailed)
        waitForAnswer()
        compare(TestSupport.requestCount(), requestsBefore + 1)
        compare(bubble(1).markdown.text, "Hello **world**")
        // "Try Again" adds no user bubble.
        compare(view.model.chatBubbles.count, 2)
    }

    function test_bubbleColorRecoloursAnswersAtOnce() {
        send("Write a haiku about a sunny beach day.")
        waitForAnswer()
        const before = String(bubble(1).markdown.textColor)
        let menu = openTitleMenu()
        const colorMenu = menu.bubbleColorMenu
        verify(colorMenu)
        const red = menuEntry(colorMenu, "bubbleColorOption_red")
        verify(red)
        compare(red.text, "Red")
        compare(menuEntry(colorMenu, "bubbleColorOption_standard").text, "Default")
        red.triggered()
        verify(String(bubble(1).markdown.textColor) !== before)
        compare(bubble(1).markdown.textColor, ThemeColor.colors[ThemeColor.rawValues.indexOf("red")])
        compare(TestSupport.setting("bubbleColor"), "red")
        compare(TestSupport.selectionHaptics(), 1) // the send only
    }

    // The picker's title heads the colours; the keyboard walks the colours only.
    function test_bubbleColorPickerHasItsTitle() {
        const menu = openTitleMenu()
        const colorMenu = menu.bubbleColorMenu
        let entry = null
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).subMenu === colorMenu)
                entry = menu.itemAt(i)
        }
        mouseClick(entry)
        tryVerify(() => colorMenu.opened)
        waitForRendering(colorMenu.contentItem)
        const title = colorMenu.itemAt(0)
        compare(title.objectName, "bubbleColorPickerTitle")
        compare(title.text, "Choose Color")
        verify(title.visible && title.height > 0)
        verify(!title.enabled)
        verify(title.y < menuEntry(colorMenu, "bubbleColorOption_standard").y)
        compare(colorMenu.count, ThemeColor.labels.length + 1)
        const reached = keyboardReachable(colorMenu)
        compare(reached.slice().sort(), ThemeColor.labels.slice().sort())
        mouseClick(title)
        verify(colorMenu.opened)
        compare(TestSupport.setting("bubbleColor"), undefined)
        colorMenu.close()
        menu.close()
    }

    // A hidden entry can be neither reached with the keyboard nor triggered from it.
    function test_keyboardReachesOnlyShownTitleEntries() {
        let menu = openTitleMenu()
        compare(keyboardReachable(menu), ["Templates", "AI Models", "Voices", "Bubble Color"])
        menu.close()

        TestSupport.setDefaultAnswer("slow answer in several pieces", 250)
        send("Describe a dream treehouse.")
        tryVerify(() => view.model.isLoading)
        menu = openTitleMenu()
        compare(keyboardReachable(menu), [])
        for (let i = 0; i < menu.count; ++i) {
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
        }
        verify(!view.model.templateViewPresented)
        verify(!view.model.clearChatAlertPresented)
        verify(!view.model.modelsViewPresented)
        verify(!view.model.voicesViewPresented)
        menu.close()
        waitForAnswer()

        menu = openTitleMenu()
        compare(keyboardReachable(menu), ["Templates", "AI Models", "Voices", "Bubble Color", "Clear Chat"])
        menu.close()
    }

    function test_userBubbleRetryIsNeitherReachableNorTriggerable() {
        send("Write a haiku about a sunny beach day.")
        waitForAnswer()
        send("Now one about snow.")
        waitForAnswer()
        const requests = TestSupport.requestCount()
        // The second prompt follows an answer: a hidden "Retry" there would send that answer.
        compare(bubble(2).contextMenu, null) // made when first opened
        mouseClick(findChild(bubble(2), "bubbleBody"), 20, 10, Qt.RightButton)
        const menu = bubble(2).contextMenu
        tryVerify(() => menu.opened)
        compare(keyboardReachable(menu), ["Speak", "Copy", "Share", "Export"])
        for (let i = 0; i < menu.count; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        wait(100)
        compare(TestSupport.requestCount(), requests)
        compare(view.model.chatBubbles.count, 4)

        // An answer's menu reaches "Retry".
        menu.close()
        const answerMenu = openOptionsMenu(bubble(3))
        compare(keyboardReachable(answerMenu), ["Speak", "Copy", "Share", "Export", "Retry"])
        answerMenu.close()
    }

    // The attach menu is the same whether or not an answer streams, from the mouse and the keyboard.
    function test_attachMenuByKeyboardInBothStates() {
        const addButton = findChild(view.inputBar, "addButton")
        let menu = openMenu(addButton, () => view.inputBar.attachMenu)
        compare(keyboardReachable(menu), ["Paste Text", "Upload File", "Choose Template"])
        menu.close()

        TestSupport.setDefaultAnswer("slow answer in several pieces", 250)
        send("Describe a dream treehouse.")
        tryVerify(() => view.model.isLoading)
        menu = openMenu(addButton, () => view.inputBar.attachMenu)
        compare(keyboardReachable(menu), ["Paste Text", "Upload File", "Choose Template"])
        // Walk to the top and choose "Paste Text" with Return.
        TestSupport.setClipboardText("pasted while it streams")
        while (menu.currentIndex !== 0)
            keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Return)
        tryCompare(view.model, "prompt", "pasted while it streams")
        verify(view.model.isLoading)
        waitForAnswer()
    }

    // The menus are made by the first press that opens them: from the keyboard alone, that press
    // opens the menu with the keyboard in it, and the next keys choose an entry.
    function test_menusMadeByTheFirstKeyPressTakeTheKeyboard() {
        const cases = [
            { button: findChild(view.header, "titleButton"), menu: () => view.titleMenu, downs: 2,
              done: () => view.model.modelsViewPresented },
            { button: findChild(view.inputBar, "addButton"), menu: () => view.inputBar.attachMenu, downs: 1,
              done: () => view.model.prompt === "pasted by keys" },
        ]
        TestSupport.setClipboardText("pasted by keys")
        for (const data of cases) {
            compare(data.menu(), null, data.button.objectName + " has no menu before it is opened")
            data.button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const menu = data.menu()
            verify(menu, data.button.objectName)
            tryVerify(() => menu.opened)
            for (let i = 0; i < data.downs; ++i)
                keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(data.done, 2000, data.button.objectName)
            tryVerify(() => !menu.visible)
        }
    }

    // Tab walks the toolbar in order and goes on into the example cards; a click on a toolbar button
    // leaves the keyboard where it was, and the prompt has it again when the sheet closes.
    function test_toolbarTabOrderAndClicksLeaveTheKeyboard() {
        const settings = findChild(view.header, "settingsButton")
        const title = findChild(view.header, "titleButton")
        const history = findChild(view.header, "historyButton")
        settings.forceActiveFocus(Qt.TabFocusReason)
        const order = [settings]
        for (let i = 0; i < 3; ++i) {
            keyClick(Qt.Key_Tab)
            order.push(view.Window.activeFocusItem)
        }
        compare(order, [settings, title, history, view.chatList.emptyState.cardRepeater.itemAt(0)])
        keyClick(Qt.Key_Backtab)
        compare(view.Window.activeFocusItem, history)

        for (const data of [{ button: settings, sheet: () => view.sheets.settingsSheet },
                            { button: history, sheet: () => view.sheets.historySheet }]) {
            view.setPromptFocused(true)
            tryVerify(() => view.isPromptFocused)
            // Pressed, the button has not taken the keyboard from the field.
            mousePress(data.button)
            verify(view.isPromptFocused)
            mouseRelease(data.button)
            verify(!data.button.activeFocus)
            const sheet = data.sheet()
            tryVerify(() => sheet.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            tryVerify(() => view.isPromptFocused)
        }
        compare(TestSupport.selectionHaptics(), 0)
    }
}
