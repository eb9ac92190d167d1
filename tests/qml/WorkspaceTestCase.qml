import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

// A fresh workspace per test, in a window of desktop size, with the settings the tests assume.
TestCase {
    id: testCase

    property var view: null

    width: 900
    height: 720
    when: windowShown
    // A TestCase draws nothing by itself; the screen inside must be shown.
    visible: true

    Component {
        id: viewComponent
        PenmoriaView {
            width: testCase.width
            height: testCase.height
        }
    }

    function init() {
        TestSupport.setSetting("hapticFeedback", true)
        TestSupport.setSetting("searchEnabled", false)
        // The first-run pager covers the workspace only where a test asks for it.
        TestSupport.setSetting("onboardingPresented", true)
        TestSupport.removeSetting("bubbleColor")
        TestSupport.setDefaultAnswer("Hello **world**", 0)
        TestSupport.clearRequests()
        TestSupport.clearConsole()
        TestSupport.resetHaptics()
        prepareTest()
        createView()
        waitForRendering(view)
    }

    // A new workspace screen, as a launch shows it.
    function createView() {
        view = createTemporaryObject(viewComponent, testCase)
        verify(view)
        return view
    }

    function cleanup() {
        // Leaving the screen cancels what still runs; let it end before the next test.
        if (view) {
            view.destroy()
            view = null
        }
        wait(50)
        finishTest()
    }

    // A test file's own settings, made before each test's screen, and undone after it.
    function prepareTest() {}
    function finishTest() {}

    // Clicks the button that opens `menu` and waits until it is drawn open. A menu made at its first
    // opening is given as a function that reads it after the click.
    function openMenu(button, menu) {
        if (button)
            mouseClick(button)
        if (typeof menu === "function")
            menu = menu()
        verify(menu, "the menu was not made")
        tryVerify(() => menu.opened)
        waitForRendering(menu.contentItem)
        return menu
    }

    // The title menu and the input bar's "Add" menu, opened with their buttons.
    function openTitleMenu() {
        return openMenu(findChild(view.header, "titleButton"), () => view.titleMenu)
    }

    function openAttachMenu() {
        return openMenu(findChild(view.inputBar, "addButton"), () => view.inputBar.attachMenu)
    }

    // Clicks a bubble's "Options" button; its menu is made by that first click.
    function openOptionsMenu(bubble) {
        mouseClick(findChild(bubble, "optionsButton"))
        verify(bubble.optionsMenu)
        return openMenu(null, bubble.optionsMenu)
    }

    // The entry of a menu with this objectName.
    function menuEntry(menu, name) {
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.objectName === name)
                return item
        }
        return null
    }

    // Walks an open menu with the keyboard from its top to its end and back: the texts of the
    // entries that took the keyboard's highlight, in the order met.
    function keyboardReachable(menu) {
        const met = []
        const note = () => {
            const item = menu.itemAt(menu.currentIndex)
            if (item && item.text && !met.includes(item.text))
                met.push(item.text)
        }
        for (let i = 0; i < menu.count + 1; ++i) {
            keyClick(Qt.Key_Down)
            note()
        }
        for (let i = 0; i < menu.count + 1; ++i) {
            keyClick(Qt.Key_Up)
            note()
        }
        return met
    }

    function shownEntries(menu) {
        const names = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.shown && item.text)
                names.push(item.text)
        }
        return names
    }

    function bubble(index) {
        return view.chatList.bubbleAt(index)
    }

    function typePrompt(text) {
        view.model.prompt = text
    }

    function send(text) {
        typePrompt(text)
        mouseClick(view.inputBar.submitButton)
    }

    function waitForAnswer() {
        tryVerify(() => view.model.chatBubbles.count >= 2 && !view.model.isLoading, 10000)
    }
}
