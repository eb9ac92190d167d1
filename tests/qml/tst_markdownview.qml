import QtQuick
import QtTest
import Penmoria.Markdown

// Each kind of Markdown block is drawn by its own delegate, chosen by the block's type.
TestCase {
    id: testCase
    name: "MarkdownBlocks"
    width: 500
    height: 700
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        MarkdownView {
            width: testCase.width
            monospaceFamily: "DejaVu Sans Mono"
            font.family: "DejaVu Sans"
        }
    }

    // The delegates in the order they stack.
    function blocks(view) {
        const column = view.children[0]
        const rows = []
        for (let i = 0; i < column.children.length; ++i)
            if (column.children[i].objectName.endsWith("Block"))
                rows.push(column.children[i])
        return rows
    }

    function test_eachBlockKindHasItsDelegate() {
        const view = createTemporaryObject(viewComponent, testCase, {
            text: "Plain words\n\n# Title\n\n```\nlet x = 1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n---\n\n"
                  + "- [ ] open task\n- [x] done task\n"
        })
        tryCompare(view, "count", 7)
        const rows = blocks(view)
        compare(rows.map(row => row.objectName),
                ["textBlock", "textBlock", "codeBlock", "textBlock", "ruleBlock", "textBlock", "textBlock"])

        const paragraph = findChild(rows[0], "blockText")
        const heading = findChild(rows[1], "blockText")
        compare(heading.font.weight, Font.Bold)
        verify(paragraph.font.weight !== Font.Bold)
        verify(heading.font.pixelSize > paragraph.font.pixelSize)

        const code = findChild(rows[2], "blockText")
        compare(code.font.family, "DejaVu Sans Mono")
        verify(code.font.pixelSize < paragraph.font.pixelSize)
        verify(findChild(rows[3], "blockText").text.indexOf("<table") >= 0)

        // Task items show a box instead of the bullet, ticked when done.
        compare(findChild(rows[5], "listMarker").text, "\u2610")
        compare(findChild(rows[6], "listMarker").text, "\u2611")
        verify(!findChild(rows[0], "listMarker").visible)
    }

    function test_styleReachesTheDrawnBlocks() {
        const view = createTemporaryObject(viewComponent, testCase, { text: "Some text\n\n```\ncode\n```\n\n---\n" })
        tryCompare(view, "count", 3)
        view.textColor = "#123456"
        view.codeBackground = "#20ff0000"
        view.font.pixelSize = 30
        const rows = blocks(view)
        compare(findChild(rows[0], "blockText").color, "#123456")
        compare(findChild(rows[0], "blockText").font.pixelSize, 30)
        const code = findChild(rows[1], "blockText").font.pixelSize
        verify(code > 20 && code < 30, code)
        compare(findChild(rows[1], "codeBackground").color, "#20ff0000")
    }
}
