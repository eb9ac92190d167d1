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

    // A bubble's background drawn in pieces beside one Rectangle of the same size and colours.
    Component {
        id: backgroundPairComponent
        Item {
            property alias pieces: pieces
            property alias whole: whole
            width: 2 * 320
            height: 480
            BubbleBackground {
                id: pieces
                y: 0.5
                color: "#dcebfb"
                borderColor: "#9aa0a6"
            }
            Rectangle {
                id: whole
                x: 320
                y: 0.5
                width: pieces.width
                height: pieces.height
                radius: 16
                color: pieces.color
                border.width: 1
                border.color: pieces.borderColor
            }
        }
    }

    // An answer's bubble grows as it streams; at every size its background must look as one
    // rounded rectangle would (whole pixels or not, across the bands it is drawn in).
    function test_aGrowingBackgroundLooksAsOneRectangle() {
        const pair = createTemporaryObject(backgroundPairComponent, testCase)
        for (const width of [300, 287.5]) {
            for (const height of [32, 33.5, 47.25, 100, 288, 289, 300.6, 465.5]) {
                pair.pieces.width = width
                pair.pieces.height = height
                waitForRendering(pair)
                const image = grabImage(pair)
                for (let y = 0; y < 480; ++y) {
                    for (let x = 0; x < 312; ++x) {
                        if (!Qt.colorEqual(image.pixel(x, y), image.pixel(x + 320, y)))
                            fail(`${width} x ${height}: at ${x},${y} ${image.pixel(x, y)} against ${image.pixel(x + 320, y)}`)
                    }
                }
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

    // Bubbles on a backdrop, each beside plain rectangles in the translucent colours it blends in,
    // drawn on the same backdrop as references.
    Component {
        id: drawnComponent
        Rectangle {
            id: backdrop
            property alias prompt: drawnPrompt
            property alias answer: drawnAnswer
            property alias borderReference: borderReference
            property alias tintReference: tintReference
            width: testCase.width
            height: drawnColumn.height
            BubbleActions { id: drawnActions }
            Column {
                id: drawnColumn
                width: parent.width - 60
                spacing: 16
                BubbleView {
                    id: drawnPrompt
                    width: parent.width
                    isResponse: false
                    actions: drawnActions
                    themeColor: 3
                    backdropColor: backdrop.color
                    showsProgress: false
                    text: "Say hello"
                }
                BubbleView {
                    id: drawnAnswer
                    width: parent.width
                    isResponse: true
                    actions: drawnActions
                    themeColor: 3
                    backdropColor: backdrop.color
                    showsProgress: false
                    text: "Hello.\n\nA second paragraph.\n\nA third.\n\nA fourth.\n\nA fifth.\n\nAnd a sixth, so that the sides are tall."
                }
            }
            Rectangle {
                id: borderReference
                x: parent.width - 50
                width: 20
                height: 20
                color: Qt.rgba(Colors.placeholderText.r, Colors.placeholderText.g, Colors.placeholderText.b,
                               Colors.placeholderText.a * 0.5)
            }
            Rectangle {
                id: tintReference
                x: parent.width - 25
                width: 20
                height: 20
                color: {
                    const tint = ThemeColor.backgroundColors[3]
                    return Qt.rgba(tint.r, tint.g, tint.b, tint.a * 0.1)
                }
            }
        }
    }

    // Two answers waiting for their text: one so from the start, one that had text first.
    Component {
        id: waitingPairComponent
        Row {
            property alias fresh: fresh
            property alias later: later
            BubbleActions { id: pairActions }
            BubbleView {
                id: fresh
                width: 300
                isResponse: true
                actions: pairActions
                themeColor: 0
                text: ""
            }
            BubbleView {
                id: later
                width: 300
                isResponse: true
                actions: pairActions
                themeColor: 0
                text: "Hello"
            }
        }
    }

    // A bubble that has text never shows its spinner, which then makes no dots; once its text is
    // gone the spinner makes them, and draws exactly as one shown from the start.
    function test_aSpinnerFirstShownLaterLooksAsOneShownAtOnce() {
        const pair = createTemporaryObject(waitingPairComponent, testCase)
        waitForRendering(pair)
        const fresh = findChild(pair.fresh, "bubbleProgress")
        const later = findChild(pair.later, "bubbleProgress")
        verify(fresh.visible && !later.visible)
        compare(rectanglesUnder(fresh, []).length, 8)
        compare(rectanglesUnder(later, []).length, 0)
        pair.later.text = ""
        verify(later.visible)
        waitForRendering(pair)
        compare(rectanglesUnder(later, []).length, 8)
        // The dots' turn is the same in both (grabbing draws at once, with no turn of the loop).
        fresh.phase = later.phase = 3
        const image = grabImage(pair)
        const left = fresh.mapToItem(pair, 0, 0), right = later.mapToItem(pair, 0, 0)
        compare(right.x - left.x, 300)
        for (let y = 0; y < fresh.height; ++y) {
            for (let x = 0; x < fresh.width; ++x) {
                const a = image.pixel(left.x + x, left.y + y), b = image.pixel(right.x + x, right.y + y)
                if (!Qt.colorEqual(a, b))
                    fail(`at ${x},${y}: ${b} against ${a}`)
            }
        }
    }

    function near(actual, expected): bool {
        const a = Qt.color(actual), e = Qt.color(expected)
        const tolerance = 1.5 / 255
        return Math.abs(a.r - e.r) <= tolerance && Math.abs(a.g - e.g) <= tolerance && Math.abs(a.b - e.b) <= tolerance
    }

    function rectanglesUnder(item, found) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.border !== undefined && child.radius !== undefined && child.color !== undefined)
                found.push(child)
            rectanglesUnder(child, found)
        }
        return found
    }

    function test_bubblesLookTheirTranslucentColoursDrawnOpaque_data() {
        return [{ tag: "system background", backdrop: Colors.systemBackground },
                { tag: "black", backdrop: "#000000" },
                { tag: "grey", backdrop: "#7a7f86" }]
    }

    // The software renderer blends a translucent fill taller than about 96 px on Qt's thread pool
    // and waits for it, on every frame: a bubble draws in opaque colours only, which look exactly
    // as its translucent tint and border over its backdrop did.
    function test_bubblesLookTheirTranslucentColoursDrawnOpaque(data) {
        const page = createTemporaryObject(drawnComponent, testCase, { color: data.backdrop })
        waitForRendering(page)
        const image = grabImage(page)
        const borderColor = image.pixel(page.borderReference.x + 10, 10)
        const tintColor = image.pixel(page.tintReference.x + 10, 10)
        verify(page.answer.height > 160, page.answer.height)
        for (const bubble of [page.prompt, page.answer]) {
            const body = findChild(bubble, "bubbleBody")
            for (const rectangle of rectanglesUnder(bubble, []))
                verify(rectangle.color.a === 0 || rectangle.color.a === 1, rectangle + " " + rectangle.color)
            verify(findChild(bubble, "bubbleBackground").borderColor.a === 1)
            const top = bubble.y, bottom = bubble.y + body.height - 1, right = body.width - 1, half = Math.floor(body.width / 2)
            const middle = Math.round((top + bottom) / 2)
            const fill = bubble.isResponse ? tintColor : Colors.secondarySystemBackground
            const what = bubble.isResponse ? "answer" : "prompt"
            // Outside the rounded corners: the backdrop.
            for (const [x, y] of [[0, top], [right, top], [0, bottom], [right, bottom]])
                verify(near(image.pixel(x, y), data.backdrop), `${what} corner ${x},${y}: ${image.pixel(x, y)}`)
            // The border all round, where the rounded ends meet the straight sides too.
            for (const [x, y] of [[0, middle], [right, middle], [0, top + 16], [right, bottom - 16], [half, top], [half, bottom]])
                verify(near(image.pixel(x, y), borderColor), `${what} border ${x},${y}: ${image.pixel(x, y)} against ${borderColor}`)
            // The fill, in the rounded ends and between them.
            for (const [x, y] of [[8, middle], [right - 8, middle], [8, top + 15], [8, top + 16], [8, bottom - 15],
                                  [8, bottom - 16], [half, top + 1], [half, bottom - 1]])
                verify(near(image.pixel(x, y), fill), `${what} fill ${x},${y}: ${image.pixel(x, y)} against ${fill}`)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
