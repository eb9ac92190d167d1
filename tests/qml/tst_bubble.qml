import QtQuick
import QtTest
import Penmoria.Core
import Penmoria.TestSupport

// The message bubble on its own, as a screen of saved messages uses it: fixed text, plain actions
// that cannot retry, and each bubble's export request handed to its own screen.
TestCase {
    id: testCase
    name: "SharedBubble"
    width: 700
    height: 500
    visible: true
    when: windowShown

    Component {
        id: bubbleComponent
        Column {
            id: page
            property alias prompt: prompt
            property alias answer: answer
            property alias actions: actions
            property var exports: []
            width: testCase.width
            spacing: 16
            BubbleActions {
                id: actions
                onExportRequested: (markdown, type) => page.exports.push([markdown, type])
            }
            BubbleView {
                id: prompt
                width: parent.width
                isResponse: false
                actions: actions
                themeColor: 0
                showsProgress: false
                text: "Say **hello**"
            }
            BubbleView {
                id: answer
                width: parent.width
                isResponse: true
                actions: actions
                themeColor: 0
                showsProgress: false
                text: ""
            }
        }
    }

    function entryTexts(menu) {
        const names = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.shown && item.text)
                names.push(item.text)
        }
        return names
    }

    function entry(menu, name) {
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).objectName === name)
                return menu.itemAt(i)
        return null
    }

    function init() {
        TestSupport.setSetting("hapticFeedback", true)
        TestSupport.resetHaptics()
    }

    function test_noRetryWhereTheScreenCannotRetry() {
        const page = createTemporaryObject(bubbleComponent, testCase)
        waitForRendering(page)
        verify(!findChild(page.prompt, "optionsButton").visible)
        verify(findChild(page.answer, "optionsButton").visible)
        for (const menu of [page.answer.makeOptionsMenu(), page.answer.makeContextMenu(), page.prompt.makeContextMenu()])
            compare(entryTexts(menu), ["Speak", "Copy", "Share", "Export"])
        const retry = entry(page.answer.makeOptionsMenu(), "retryEntry")
        verify(!retry.enabled)
    }

    function test_savedEmptyMessageShowsNoProgress() {
        const page = createTemporaryObject(bubbleComponent, testCase)
        waitForRendering(page)
        verify(!findChild(page.answer, "bubbleProgress").visible)
        verify(findChild(page.answer, "bubbleBody").height > 0)
    }

    function test_eachExportHandsOverTheRawText() {
        const page = createTemporaryObject(bubbleComponent, testCase)
        waitForRendering(page)
        mouseClick(findChild(page.prompt, "bubbleBody"), 20, 10, Qt.RightButton)
        const menu = page.prompt.contextMenu
        tryVerify(() => menu.opened)
        entry(menu.exportMenu, "exportPDF").triggered()
        compare(page.exports, [["Say **hello**", "com.adobe.pdf"]])
        menu.close()
    }

    function test_copyAndShareUseThePlainText() {
        const page = createTemporaryObject(bubbleComponent, testCase)
        waitForRendering(page)
        entry(page.prompt.makeContextMenu(), "copyEntry").triggered()
        compare(TestSupport.clipboardText(), "Say hello")
        compare(TestSupport.selectionHaptics(), 1)
        TestSupport.setClipboardText("")
        const shared = signalSpy.createObject(testCase, { target: page.actions, signalName: "shared" })
        // "Share" in the menu opens the bubble's share popup.
        compare(page.prompt.sharePopup, null)
        entry(page.prompt.contextMenu, "shareEntry").triggered()
        tryVerify(() => page.prompt.sharePopup && page.prompt.sharePopup.opened)
        mouseClick(findChild(page.prompt.sharePopup.contentItem, "shareCopy"))
        tryCompare(shared, "count", 1)
        compare(TestSupport.clipboardText(), "Say hello")
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
