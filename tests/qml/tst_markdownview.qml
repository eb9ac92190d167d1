import QtQuick
import QtTest
import Penmoria.Markdown
import Penmoria.TestSupport

// Each kind of Markdown block is drawn by a row of the view; selecting its text swaps in a TextEdit.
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

    // A view in a clipped, scrollable viewport, as in the chat: blocks far from it are culled.
    Component {
        id: scrolledComponent
        Flickable {
            property alias view: scrolledView
            width: testCase.width
            height: 200
            clip: true
            contentHeight: scrolledView.implicitHeight
            MarkdownView {
                id: scrolledView
                width: parent.width
                font.family: "DejaVu Sans"
            }
        }
    }

    // A full-height scrolled view of one tall block.
    Component {
        id: tallComponent
        Flickable {
            property alias view: tallView
            width: testCase.width
            height: testCase.height
            clip: true
            contentHeight: tallView.implicitHeight
            MarkdownView {
                id: tallView
                width: parent.width
                font.family: "DejaVu Sans"
                monospaceFamily: "DejaVu Sans Mono"
            }
        }
    }

    ListModel {
        id: messages
    }

    // A view showing a row of `messages`, as a chat's bubble does, at one width from the start.
    Component {
        id: sourcedComponent
        MarkdownView {
            width: 240
            monospaceFamily: "DejaVu Sans Mono"
            font.family: "DejaVu Sans"
            sourceModel: messages
            sourceRole: "text"
        }
    }

    // One block of each kind, a list item in a quote and one paragraph twice.
    readonly property string mixedText: "# Title of **this** answer\n\n"
        + "A paragraph with *styled* words, long enough to wrap over a line or two at this width.\n\n"
        + "> - a listed line in a quote\n\n```\nlet code = 1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n---\n\n"
        + "A paragraph with *styled* words, long enough to wrap over a line or two at this width.\n"

    function compareImages(shown, anew, what) {
        const shownImage = grabImage(shown)
        const anewImage = grabImage(anew)
        if (!shownImage.equals(anewImage)) {
            shownImage.save("/tmp/laid-out-shown.png")
            anewImage.save("/tmp/laid-out-anew.png")
            fail(what + " differs from the text laid out anew (/tmp/laid-out-*.png)")
        }
    }

    // The rows in the order they stack.
    function blocks(view) {
        const column = view.children[0]
        const rows = []
        for (let i = 0; i < column.children.length; ++i)
            if (column.children[i].blockType !== undefined)
                rows.push(column.children[i])
        return rows
    }

    // Blocks are drawn as images, so their words reach screen readers through their accessible names.
    function test_screenReadersGetEachBlocksWords() {
        const view = createTemporaryObject(viewComponent, testCase, {
            text: "Plain **bold** [link](https://example.com)\n\n# Title\n\n```\nlet x = 1\n```\n\n- item"
        })
        tryCompare(view, "count", 4)
        const rows = blocks(view)
        compare(rows.map(row => row.Accessible.name), ["Plain bold link", "Title", "let x = 1", "item"])
        for (const row of rows)
            compare(row.Accessible.role, Accessible.StaticText)
        view.text = "Changed words"
        tryCompare(view, "count", 1)
        tryCompare(blocks(view)[0].Accessible, "name", "Changed words")
    }

    // Rows follow the text: a changed kind replaces the rows after it, in order, and the old ones leave the column.
    function test_rowsFollowTheTextInOrder() {
        const view = createTemporaryObject(viewComponent, testCase, {text: "First\n\n# Second\n\nThird"})
        tryCompare(view, "count", 3)
        const Type = MarkdownBlockTypes.BlockType
        compare(view.itemAt(1).blockType, Type.heading)
        compare(view.lastBlock, blocks(view)[2])

        view.text = "First\n\n```\ncode\n```\n\nThird\n\nFourth"
        tryCompare(view, "count", 4)
        const rows = blocks(view)
        compare(rows.map(row => row.Accessible.name), ["First", "code", "Third", "Fourth"])
        compare(rows.map(row => row.blockType), [Type.paragraph, Type.codeBlock, Type.paragraph, Type.paragraph])
        compare(view.lastBlock, rows[3])
        compare(view.itemAt(4), null)

        view.text = ""
        tryCompare(view, "count", 0)
        compare(view.lastBlock, null)
        compare(blocks(view).length, 0)
    }

    function test_eachBlockKindIsDrawn() {
        const view = createTemporaryObject(viewComponent, testCase, {
            text: "Plain words\n\n# Title\n\n```\nlet x = 1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n---\n\n"
                  + "- [ ] open task\n- [x] done task\n"
        })
        tryCompare(view, "count", 7)
        const rows = blocks(view)
        const Type = MarkdownBlockTypes.BlockType
        compare(rows.map(row => row.blockType),
                [Type.paragraph, Type.heading, Type.codeBlock, Type.table, Type.rule, Type.paragraph, Type.paragraph])

        const paragraph = rows[0]
        const heading = rows[1]
        compare(heading.font.weight, Font.Bold)
        verify(paragraph.font.weight !== Font.Bold)
        verify(heading.font.pixelSize > paragraph.font.pixelSize)

        const code = rows[2]
        compare(code.font.family, "DejaVu Sans Mono")
        verify(code.font.pixelSize < paragraph.font.pixelSize)
        verify(code.textRect.x > 0 && code.textRect.y > 0, "code is inset in its background")
        verify(rows[3].richText.indexOf("<table") >= 0)
        verify(rows[4].contentHeight > 0)

        // Task items show a box instead of the bullet, ticked when done, indented past it.
        compare(rows[5].shownMarker, "\u2610")
        compare(rows[6].shownMarker, "\u2611")
        verify(rows[5].textRect.x > 0)
        compare(rows[0].shownMarker, "")
        compare(rows[0].textRect.x, 0)
    }

    // Rows follow the view's style themselves (a theme change recolours a settled answer).
    function test_styleReachesTheDrawnBlocks() {
        const view = createTemporaryObject(viewComponent, testCase, { text: "Some **text**\n\n```\ncode\n```\n\n---\n" })
        tryCompare(view, "count", 3)
        const rows = blocks(view)
        const heightBefore = rows[0].height
        view.textColor = "#123456"
        view.codeBackground = "#ff0000"
        view.font.pixelSize = 30
        compare(rows[0].color, "#123456")
        compare(rows[0].font.pixelSize, 30)
        verify(rows[0].height > heightBefore)
        const code = rows[1].font.pixelSize
        verify(code > 20 && code < 30, code)
        compare(rows[1].backgroundColor, "#ff0000")

        waitForRendering(view)
        const image = grabImage(view)
        // The code background, left of the code.
        const codeTop = rows[1].y
        verify(Qt.colorEqual(image.pixel(4, codeTop + rows[1].contentHeight / 2), "#ff0000"))
        // Some pixel of the words in the new colour.
        let found = false
        for (let y = 0; y < rows[0].contentHeight && !found; ++y)
            for (let x = 0; x < 120 && !found; ++x)
                found = Qt.colorEqual(image.pixel(x, y), "#123456")
        verify(found, "no text pixel in the new colour")
    }

    // The view's blocks once it has placed them.
    function placedTexts(view, count) {
        tryCompare(view, "count", count)
        waitForRendering(view)
        return blockTexts(view)
    }

    // The rows that hold text.
    function blockTexts(view) {
        return blocks(view).filter(row => row.blockType !== MarkdownBlockTypes.BlockType.rule)
    }

    // A block's drawn text gives way to a TextEdit when the user selects; both must be exactly as
    // tall, or the chat below would jump.
    function test_aBlockIsAsTallAsItsSelectableText_data() {
        return [
            { tag: "paragraph", text: "A paragraph long enough to wrap over several lines at the narrow width, with **bold**, *italic*, `code` and a [link](https://example.com)." },
            { tag: "headings", text: "# One\n\n## Two\n\n### Three\n\n#### Four" },
            { tag: "list", text: "- first\n- second with a rather longer text that wraps\n  1. nested\n  2. nested two\n- [ ] task\n- [x] done\n-\n" },
            { tag: "quote", text: "> quoted words\n> > deeper, and long enough to wrap at the narrow width of the view" },
            { tag: "table", text: "| Left | Centre | Right |\n|:--|:-:|--:|\n| a | **b** | c that is long enough to wrap in its cell |\n| 1 | 2 | 3 |" },
            { tag: "code", text: "```cpp\nint main() {\n\n    return 0; // a comment long enough to wrap at the narrow width of the view\n}\n\n```" },
            { tag: "cjk", text: "日本語の文章は単語の間に空白がありませんが、行はどこでも折り返せます。中文段落也一样。한국어 문장도 있습니다." },
            { tag: "emoji", text: "Emoji 😀🎉👩‍👩‍👧‍👦 and flags 🇫🇷🇯🇵 between words, 🧪 repeated 🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪" },
            { tag: "rtl", text: "שלום עולם, זהו משפט ארוך בעברית שנשבר לכמה שורות\n\nمرحبا بالعالم، هذه جملة عربية طويلة mixed with English" },
            { tag: "breaks", text: "line one  \nline two\\\nline three\n\n<div>raw html</div>" },
        ]
    }

    function test_aBlockIsAsTallAsItsSelectableText(data) {
        for (const width of [500, 160]) {
            const view = createTemporaryObject(viewComponent, testCase, { text: data.text, width: width })
            tryVerify(() => view.count > 0)
            const texts = blockTexts(view)
            verify(texts.length > 0)
            for (let i = 0; i < texts.length; ++i) {
                const rect = texts[i].textRect
                const height = texts[i].height
                verify(rect.height > 0)
                const edit = texts[i].makeSelectable()
                verify(edit !== null)
                compare(edit.implicitHeight, rect.height, data.tag + " block " + i + " at " + width)
                compare(Qt.point(edit.x, edit.y), Qt.point(rect.x, rect.y))
                compare(edit.width, rect.width)
                compare(texts[i].height, height)
            }
        }
    }

    function test_draggingSelectsAndCtrlCCopies() {
        const view = createTemporaryObject(viewComponent, testCase, { text: "Select these words\n\nAnother block" })
        const texts = placedTexts(view, 2)
        const first = texts[0]
        compare(first.selectable, null)
        TestSupport.setClipboardText("before")

        mousePress(first, 1, first.height / 2)
        mouseMove(first, first.width / 4, first.height / 2)
        mouseMove(first, first.width - 1, first.height / 2)
        mouseRelease(first, first.width - 1, first.height / 2)
        verify(first.selectable !== null)
        compare(first.selectable.selectedText, "Select these words")
        verify(first.selectable.activeFocus)
        keySequence(StandardKey.Copy)
        compare(TestSupport.clipboardText(), "Select these words")

        // A double click selects a word.
        mouseDoubleClickSequence(first, 3, first.height / 2)
        compare(first.selectable.selectedText, "Select")

        // Selecting in another block lets go of the first, which draws itself again.
        const second = texts[1]
        mousePress(second, 1, second.height / 2)
        mouseMove(second, second.width - 1, second.height / 2)
        mouseRelease(second, second.width - 1, second.height / 2)
        compare(second.selectable.selectedText, "Another block")
        tryCompare(first, "selectable", null)
        keySequence(StandardKey.Copy)
        compare(TestSupport.clipboardText(), "Another block")
    }

    function test_clickingALinkOpensIt() {
        TestSupport.clearOpenedUrls()
        const view = createTemporaryObject(viewComponent, testCase, {
            text: "Words then [the site](https://example.com/page) and more",
            width: 500
        })
        const text = placedTexts(view, 1)[0]
        let x = -1
        for (let probe = 0; probe < text.width && x < 0; probe += 4)
            if (text.linkAt(probe, text.height / 2) !== "")
                x = probe + 2
        verify(x > 0, "no link found")
        compare(text.linkAt(x, text.height / 2), "https://example.com/page")
        mouseClick(text, x, text.height / 2)
        compare(TestSupport.openedUrls(), ["https://example.com/page"])
        // Clicking plain words opens nothing.
        mouseClick(text, 2, text.height / 2)
        compare(TestSupport.openedUrls(), ["https://example.com/page"])
    }

    function test_aCulledBlockCannotKeepFocus() {
        let markdown = ""
        for (let i = 0; i < 40; ++i)
            markdown += "Paragraph number " + i + " of the answer.\n\n"
        const scrolled = createTemporaryObject(scrolledComponent, testCase, {})
        scrolled.view.text = markdown
        const first = placedTexts(scrolled.view, 40)[0]
        TestSupport.setClipboardText("before")
        mousePress(first, 1, first.height / 2)
        mouseMove(first, first.width - 1, first.height / 2)
        mouseRelease(first, first.width - 1, first.height / 2)
        verify(first.selectable.activeFocus)

        // Scrolled far away, the block is culled: its selection and focus go with it.
        scrolled.contentY = scrolled.contentHeight - scrolled.height
        tryVerify(() => !first.visible)
        compare(first.selectable, null)
        keySequence(StandardKey.Copy)
        compare(TestSupport.clipboardText(), "before")
        // Nor does Tab reach the text of any block.
        for (let i = 0; i < 3; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(!focused || focused.block === undefined, "a block took focus")
        }
        scrolled.contentY = 0
        tryVerify(() => first.visible)
        compare(first.selectable, null)
    }

    // Dark pixels in each band of 50 rows of an image: drawn words in every band of a view that
    // shows only text.
    function darkPixelsPerBand(image, width, height) {
        const bands = []
        for (let top = 0; top + 50 <= height; top += 50) {
            let dark = 0
            for (let y = top; y < top + 50; y += 2)
                for (let x = 0; x < width; x += 2)
                    if (image.pixel(x, y).r < 0.5)
                        ++dark
            bands.push(dark)
        }
        return bands
    }

    // A block tens of thousands of pixels tall is drawn in strips of at most 1,024 device pixels,
    // only near the view: one image of it would take hundreds of MB and exceed a GPU's texture size.
    function test_aTallBlockIsDrawnInStripsNearTheView_data() {
        let table = "| n | name | value |\n|---|---|---|\n"
        for (let i = 0; i < 3000; ++i)
            table += "| " + i + " | row number " + i + " | value " + (i * 7) + " |\n"
        let code = "```\n"
        for (let i = 0; i < 2000; ++i)
            code += "line " + i + " of the code block, with some words after it\n"
        code += "```\n"
        return [
            { tag: "table", text: table },
            { tag: "code", text: code },
        ]
    }

    function test_aTallBlockIsDrawnInStripsNearTheView(data) {
        const scrolled = createTemporaryObject(tallComponent, testCase, {})
        scrolled.view.text = data.text
        tryCompare(scrolled.view, "count", 1)
        const block = blocks(scrolled.view)[0]
        verify(block.height > 30000, block.height)
        tryVerify(() => scrolled.contentHeight > 30000)
        const end = scrolled.contentHeight - scrolled.height
        // The top, strip edges at the view's top and in its middle, small and long steps, the end.
        const positions = [0, 1024 - 3, 1024 * 20 - scrolled.height / 2, 1024 * 20, end / 2, end / 2 + 40,
                           end / 2 - 300, end - 500, end]
        for (const contentY of positions) {
            scrolled.contentY = contentY
            waitForRendering(scrolled)
            const where = data.tag + " at " + contentY
            verify(block.heldStripCount >= 1 && block.heldStripCount <= 3, where + ": " + block.heldStripCount)
            verify(block.heldStripBytes <= 3 * 1024 * Math.ceil(block.width) * 4, where)
            // Drawn ahead: at most the strip beyond what is kept on either side.
            verify(block.readyStripCount <= 2, where + ": " + block.readyStripCount + " strips drawn ahead")
            // Words in every band of the view (the block's bottom padding aside at the end).
            const bands = darkPixelsPerBand(grabImage(scrolled), scrolled.width, scrolled.height - 50)
            for (let i = 0; i < bands.length; ++i)
                verify(bands[i] > 20, where + ": nothing drawn in band " + i + " (" + bands[i] + ")")
        }
    }

    // The selectable text draws only the words: the code background and the list marker stay.
    function test_aSelectedBlockKeepsItsBackgroundAndMarker() {
        const view = createTemporaryObject(viewComponent, testCase, {
            text: "```\ncode words\n```\n\n- listed words",
            codeBackground: "#ff0000"
        })
        const rows = placedTexts(view, 2)
        const code = rows[0]
        const item = rows[1]
        verify(code.makeSelectable() !== null)
        verify(item.makeSelectable() !== null)
        waitForRendering(view)
        const image = grabImage(view)
        verify(Qt.colorEqual(image.pixel(4, code.y + code.contentHeight / 2), "#ff0000"))
        let marker = 0
        for (let y = item.y; y < item.y + item.contentHeight; ++y)
            for (let x = 0; x < item.textRect.x; ++x)
                if (image.pixel(x, y).r < 0.5)
                    ++marker
        verify(marker > 3, "no list marker: " + marker)
    }

    // An answer streaming in: the block that grows draws again only what changed, in the pixels it
    // keeps, and looks exactly as the same text drawn anew, at every step.
    function test_aGrowingBlockLooksAsIfDrawnAnew_data() {
        const words = "Streaming answers grow at their end, word by word, and each step must look the same "
                    + "as the whole text drawn at once, with **bold**, *italic*, `code` and a [link](https://example.com) "
                    + "inside a paragraph long enough to wrap over many lines at this narrow width."
        const paragraph = []
        const parts = words.split(" ")
        for (let i = 1; i <= parts.length; i += 3)
            paragraph.push(parts.slice(0, i).join(" "))
        paragraph.push(words)
        const code = []
        let lines = "```\n"
        for (let i = 0; i < 40; ++i) {
            lines += "line " + i + " of code"
            code.push(lines)
            lines += " that grows\n"
            code.push(lines)
        }
        const table = []
        let rows = "| a | b |\n|---|---|\n"
        for (let i = 0; i < 12; ++i) {
            rows += "| " + i + " | cell"
            table.push(rows)
            rows += " " + "wide ".repeat(i) + "|\n"
            table.push(rows)
        }
        return [
            { tag: "paragraph", steps: paragraph },
            { tag: "code", steps: code },
            { tag: "table", steps: table },
            { tag: "emphasis closing", steps: ["Some **bold", "Some **bold and", "Some **bold and more** after"] },
            { tag: "arabic joining", steps: ["كلمات عربية مرح", "كلمات عربية مرحب", "كلمات عربية مرحبا بكم"] },
            { tag: "text shrinking", steps: ["A longer text that wraps over two lines here", "A longer"] },
            // Plain text typed at the end of a line is taken in place (`appends`); whatever else
            // changes reads the rich text anew.
            { tag: "after bold", appends: true,
              steps: ["Some **bold** and", "Some **bold** and more", "Some **bold** and more text after it"] },
            { tag: "after a link", appends: true,
              steps: ["See [the guide](https://example.com) for", "See [the guide](https://example.com) for more",
                      "See [the guide](https://example.com) for more about it"] },
            { tag: "inline code opening and closing", appends: true,
              steps: ["Run `make", "Run `make all", "Run `make all`", "Run `make all` then", "Run `make all` then test"] },
            { tag: "spaces", appends: true,
              steps: ["A word", "A word ", "A word and", "A word and  two", "A word and  two\tthree", "A word and  two\tthree four"] },
            { tag: "multi-byte and surrogate pairs", appends: true,
              steps: ["Café ünïcödé 日本", "Café ünïcödé 日本語 \ud83d", "Café ünïcödé 日本語 😀 and", "Café ünïcödé 日本語 😀 and 😃"] },
            { tag: "code across lines", appends: true,
              steps: ["```\nfirst line", "```\nfirst line\nsec", "```\nfirst line\nsecond\n", "```\nfirst line\nsecond\n\n",
                      "```\nfirst line\nsecond\n\nafter a\tblank", "```\nfirst line\nsecond\n\nafter a\tblank line  \n  indented",
                      "```\nfirst line\nsecond\n\nafter a\tblank line  \n  indented\n```"] },
            { tag: "heading", appends: true, steps: ["## Sect", "## Section", "## Section one"] },
            // A span opening or closing at the end keeps the start and types the rest in its formats.
            { tag: "spans opening and closing", appends: true,
              steps: ["A good plan is **sm", "A good plan is **small**, *repea", "A good plan is **small**, *repeatable* and `hab",
                      "A good plan is **small**, *repeatable* and `habits` beat ~~will",
                      "A good plan is **small**, *repeatable* and `habits` beat ~~willpower~~. See [the gu",
                      "A good plan is **small**, *repeatable* and `habits` beat ~~willpower~~. See [the guide](https://exa",
                      "A good plan is **small**, *repeatable* and `habits` beat ~~willpower~~. See [the guide](https://example.com/guide) for ***more***",
                      "A good plan is **small**, *repeatable* and `habits` beat ~~willpower~~. See [the guide](https://example.com/guide) for ***more** of it*"] },
            { tag: "entities", appends: true, steps: ["a < b", "a < b & c", "a < b & c > d", "a < b & c > d and e"] },
            // A table typed into cell by cell and row by row is edited in place.
            { tag: "table growing", appends: true,
              steps: ["| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mo",
                      "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Wri",
                      "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing **every",
                      "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing **every** day | 90 |\n| T",
                      "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing **every** day | 90 |\n| Tue |",
                      "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing **every** day | 90 |\n| Tue | `review` & [notes](https://example.com) | 45 |\n| Wed | Planning a longer cell that wraps |"] },
            // Typed at the end of a paragraph wrapped over many lines, at other widths.
            { tag: "many lines, narrow", width: 131, appends: true,
              steps: ["Words typed at the end of a long paragraph", "Words typed at the end of a long paragraph wrap onto",
                      "Words typed at the end of a long paragraph wrap onto new lines one after",
                      "Words typed at the end of a long paragraph wrap onto new lines one after another as it grows"] },
            { tag: "span across the growth point", width: 229, appends: true,
              steps: ["A first line that is long enough to wrap at this width, then **a bold span that gr",
                      "A first line that is long enough to wrap at this width, then **a bold span that grows over the growth",
                      "A first line that is long enough to wrap at this width, then **a bold span that grows over the growth point** and plain",
                      "A first line that is long enough to wrap at this width, then **a bold span that grows over the growth point** and plain words after it"] },
            { tag: "right to left typed at the end", width: 173, appends: true,
              steps: ["שלום עולם וזה טקסט", "שלום עולם וזה טקסט ארוך שנכתב", "שלום עולם וזה טקסט ארוך שנכתב בסוף with English",
                      "مرحبا بكم في نص طويل", "مرحبا بكم في نص طويل يكتب في نهايته"] },
            { tag: "CJK wrapped anywhere", width: 97, appends: true,
              steps: ["日本語の文章は", "日本語の文章は空白なしで", "日本語の文章は空白なしで折り返されます", "日本語の文章は空白なしで折り返されます。中文也是"] },
            { tag: "emoji", width: 150, appends: true,
              steps: ["Party 🎉 time", "Party 🎉 time 😀😃 and", "Party 🎉 time 😀😃 and 👩‍👩‍👧 family", "Party 🎉 time 😀😃 and 👩‍👩‍👧 family 🇫🇷🇯🇵"] },
        ]
    }

    function test_aGrowingBlockLooksAsIfDrawnAnew(data) {
        // Side by side: the view's width is bound to the test's.
        const width = data.width ?? 240
        const live = createTemporaryObject(viewComponent, testCase, { text: data.steps[0] })
        live.width = width
        tryVerify(() => live.count > 0)
        for (let i = 1; i < data.steps.length; ++i) {
            live.text = data.steps[i]
            const anew = createTemporaryObject(viewComponent, testCase, { x: width + 10, text: data.steps[i] })
            anew.width = width
            tryVerify(() => anew.count > 0 && blocks(anew)[0].plainText === blocks(live)[0].plainText
                            && blocks(anew)[0].height === blocks(live)[0].height)
            const liveImage = grabImage(live)
            const anewImage = grabImage(anew)
            if (!liveImage.equals(anewImage)) {
                liveImage.save("/tmp/growing-live.png")
                anewImage.save("/tmp/growing-anew.png")
                fail(data.tag + " step " + i + " differs from the text drawn anew (/tmp/growing-*.png)")
            }
            // Hidden now: destroyed later, it would still be drawn under the next step's text.
            anew.visible = false
            anew.destroy()
        }
        if (data.appends)
            verify(blocks(live)[0].textAppends > 0, "no text was taken in place")
    }

    // A tall code block that grows by a line draws again about that line, not the whole block.
    function test_aGrowingBlockDrawsOnlyWhatChanged() {
        let code = "```\n"
        for (let i = 0; i < 40; ++i)
            code += "line " + i + " of the code block\n"
        const view = createTemporaryObject(viewComponent, testCase, { text: code })
        tryCompare(view, "count", 1)
        const block = blocks(view)[0]
        view.text = code + "one more"
        tryVerify(() => block.plainText.endsWith("one more"))
        grabImage(view)
        const before = block.drawnRows
        for (let i = 0; i < 5; ++i) {
            view.text = code + "one more line " + "and ".repeat(i)
            tryVerify(() => block.plainText.startsWith(code.substring(4)) && block.plainText.length > code.length + 8 + 4 * i)
            grabImage(view) // draws now
        }
        const perStep = (block.drawnRows - before) / 5
        verify(perStep > 0, "nothing drawn")
        // The changed line and the one above it, not the 700 or so rows of the block.
        verify(perStep < 4 * block.font.pixelSize * 1.5, perStep)
    }

    // The view ends where its last block's text does (code keeps its space below), also when that
    // block becomes another kind or its list turns loose as the text streams in.
    function test_theViewEndsWithItsLastBlockAsThatBlockChanges_data() {
        return [
            { tag: "paragraph to code", from: "Some words", to: "    Some words", code: true },
            { tag: "code to paragraph", from: "    Some words", to: "Some words", code: false },
            { tag: "tight list turning loose", from: "- one\n- two", to: "- one\n\n- two", code: false },
        ]
    }

    function test_theViewEndsWithItsLastBlockAsThatBlockChanges(data) {
        const view = createTemporaryObject(viewComponent, testCase, { text: data.from })
        tryVerify(() => view.count > 0)
        view.text = data.to
        tryVerify(() => view.lastBlock && (view.lastBlock.blockType === MarkdownBlockTypes.BlockType.codeBlock) === data.code)
        const last = view.lastBlock
        const end = () => last.y + last.contentHeight + (data.code ? last.spaceBelow : 0)
        tryVerify(() => last.y > 0 === data.from.startsWith("-") && view.implicitHeight === end(),
                  1000, data.tag + ": " + view.implicitHeight + " against " + end())
    }

    // A paragraph wrapped over many lines that grows at its end draws again about its last lines,
    // whether plain text is typed after the last span or a span opens or closes there.
    function test_aGrowingParagraphDrawsOnlyItsEnd_data() {
        const words = "Each of these words stays where it was while the paragraph grows at its end. ".repeat(20).trim()
        return [
            { tag: "plain text typed", start: words, growth: i => " and more".repeat(i + 1) },
            { tag: "a span closing", start: "**Bold** " + words, growth: i => " *ital" + "ic".repeat(i) + (i % 2 ? "*" : "") },
        ]
    }

    function test_aGrowingParagraphDrawsOnlyItsEnd(data) {
        const view = createTemporaryObject(viewComponent, testCase, { text: data.start })
        tryCompare(view, "count", 1)
        const block = blocks(view)[0]
        view.text = data.start + data.growth(0)
        tryVerify(() => block.plainText.length > data.start.length)
        grabImage(view)
        const lineHeight = block.font.pixelSize * 1.5
        verify(block.contentHeight > 12 * lineHeight, "not many lines: " + block.contentHeight)
        const before = block.drawnRows
        const appendsBefore = block.textAppends
        for (let i = 1; i <= 5; ++i) {
            view.text = data.start + data.growth(i)
            tryVerify(() => block.textAppends === appendsBefore + i)
            grabImage(view) // draws now
        }
        const perStep = (block.drawnRows - before) / 5
        verify(perStep > 0, "nothing drawn")
        // The changed line and the one above it, not the whole paragraph.
        verify(perStep < 4 * lineHeight, perStep)
    }

    // A block that grows past a strip's end while the view stands still shows its new strip where
    // it belongs (the software renderer places a node added under an unplaced parent at the origin).
    function test_aBlockGrowingIntoANewStripShowsIt() {
        const scrolled = createTemporaryObject(tallComponent, testCase, {})
        let code = "```\n"
        for (let i = 0; i < 50; ++i)
            code += "line " + i + " of the code block\n"
        scrolled.view.text = code
        tryCompare(scrolled.view, "count", 1)
        const block = blocks(scrolled.view)[0]
        tryVerify(() => block.height > 600)
        scrolled.contentY = 400
        for (let i = 50; block.height < 1300; ++i) {
            code += "line " + i + " of the code block\n"
            scrolled.view.text = code
            tryVerify(() => block.plainText.endsWith("line " + i + " of the code block"))
            // Bands wholly inside the block's text (its padding aside) hold words.
            const shown = Math.min(scrolled.height, block.y + block.contentHeight - 20 - scrolled.contentY)
            const bands = darkPixelsPerBand(grabImage(scrolled), scrolled.width, shown)
            for (let b = 0; b < bands.length; ++b)
                verify(bands[b] > 20, "at " + block.height + " px: nothing drawn in band " + b)
        }
    }

    // Hidden rows holding strips drawn ahead, by index.
    function drawnAhead(rows) {
        const held = []
        for (let i = 0; i < rows.length; ++i)
            if (!rows[i].visible && rows[i].readyStripCount > 0)
                held.push(i)
        return held
    }

    // The hidden rows meeting [top, bottom) of the column, by index.
    function hiddenRowsIn(rows, top, bottom) {
        const found = []
        for (let i = 0; i < rows.length; ++i) {
            if (!rows[i].visible && rows[i].y < bottom && rows[i].y + rows[i].height > top)
                found.push(i)
        }
        return found
    }

    // Waits until the hidden rows drawn ahead are `expected` (turns of drawing ahead run between
    // frames), then compares.
    function compareDrawnAhead(rows, expected, what) {
        for (let i = 0; i < 250 && drawnAhead(rows).join() !== expected.join(); ++i)
            wait(20)
        compare(drawnAhead(rows), expected, what)
    }

    function paragraphs(count) {
        let text = ""
        for (let i = 0; i < count; ++i)
            text += "Paragraph " + i + " of an answer, long enough to wrap onto a second line at the width of this view.\n\n"
        return text
    }

    // An answer streaming in below the view: the rows the jump to its end will show are drawn as
    // they are finished, so the frame of the jump only hands them over, and shows what a view
    // drawn anew there shows.
    function test_rowsTheJumpToAGrowingEndShowsAreDrawnAhead() {
        const scrolled = createTemporaryObject(scrolledComponent, testCase, {})
        const view = scrolled.view
        view.streaming = true
        for (let i = 1; i <= 60; ++i) {
            view.text = paragraphs(i)
            tryVerify(() => view.count === i)
        }
        const rows = blocks(view)
        const h = scrolled.height
        const end = rows[59].y + rows[59].height
        const keptBottom = scrolled.contentY + 1.5 * h
        verify(end > keptBottom + 3 * h, end)
        // Within one and a half views of the end, the last (still changing) row aside; and half a
        // view below what is kept (the view has not moved yet); nothing between.
        const nearEnd = hiddenRowsIn(rows, end - 1.5 * h, end).filter(i => i !== 59)
        compareDrawnAhead(rows, hiddenRowsIn(rows, keptBottom, keptBottom + h / 2).concat(nearEnd), "before the jump")

        let drawnBefore = 0
        for (let i = 0; i < 59; ++i)
            drawnBefore += rows[i].drawnRows
        scrolled.contentY = scrolled.contentHeight - h
        waitForRendering(scrolled)
        let drawnAfter = 0
        for (let i = 0; i < 59; ++i)
            drawnAfter += rows[i].drawnRows
        compare(drawnAfter, drawnBefore, "rows drawn in the frame of the jump")
        for (const i of nearEnd) {
            verify(rows[i].visible, i)
            compare(rows[i].readyStripCount, 0, "row " + i + " handed over its strip")
            compare(rows[i].heldStripCount, 1, i)
        }

        const image = grabImage(scrolled)
        scrolled.visible = false
        const anew = createTemporaryObject(scrolledComponent, testCase, {})
        anew.view.streaming = true
        anew.view.text = view.text
        tryVerify(() => anew.view.count === 60 && anew.contentHeight === scrolled.contentHeight)
        anew.contentY = scrolled.contentY
        waitForRendering(anew)
        const anewImage = grabImage(anew)
        if (!image.equals(anewImage)) {
            image.save("/tmp/ahead-shown.png")
            anewImage.save("/tmp/ahead-anew.png")
            fail("rows drawn ahead differ from rows drawn in their frame (/tmp/ahead-*.png)")
        }
    }

    // An answer streaming in faster than the view follows it (the chat jumps to its end once a
    // second): once the view has jumped twice, the rows drawn ahead are those the next jump keeps,
    // none drawn for nothing, and the frame of each jump draws none of the finished rows.
    function test_rowsDrawnAheadOfAStreamAreThoseTheNextJumpShows() {
        const scrolled = createTemporaryObject(scrolledComponent, testCase, {})
        const view = scrolled.view
        const h = scrolled.height
        view.streaming = true
        let count = 0
        function grow() {
            for (let i = 0; i < 12; ++i) {
                view.text = paragraphs(++count)
                tryVerify(() => view.count === count)
            }
            // The turns of drawing ahead run between frames.
            wait(300)
        }
        function jump() {
            scrolled.contentY = scrolled.contentHeight - h
            waitForRendering(scrolled)
        }
        function sum(rows, what) {
            return rows.reduce((total, row) => total + row[what], 0)
        }
        grow()
        jump()
        grow()
        jump()
        let rows = blocks(view)
        verify(rows[rows.length - 1].y - rows[rows.length - 13].y > 2 * h, "the stream outpaces the view")
        const unshownBefore = sum(rows, "unshownRows")
        for (let j = 0; j < 4; ++j) {
            grow()
            rows = blocks(view)
            const finished = rows.slice(0, rows.length - 1)
            verify(sum(finished, "readyStripCount") > 0, "jump " + j + ": rows drawn ahead")
            const drawnBefore = sum(finished, "drawnRows")
            jump()
            compare(sum(finished, "drawnRows"), drawnBefore, "jump " + j + ": finished rows drawn in its frame")
            compare(sum(finished, "readyStripCount"), 0, "jump " + j + ": rows drawn ahead and not shown")
        }
        compare(sum(blocks(view), "unshownRows"), unshownBefore, "rows drawn ahead and let go unshown")
    }

    // A view that scrolls draws ahead half a view beyond what it keeps in the direction it moved,
    // lets go of what it drew ahead once it moves away, and a hidden view draws nothing ahead.
    function test_scrollingDrawsAheadWhereTheViewGoesAndLetsGoOfTheRest() {
        const scrolled = createTemporaryObject(scrolledComponent, testCase, {})
        scrolled.view.text = paragraphs(80)
        tryCompare(scrolled.view, "count", 80)
        const rows = blocks(scrolled.view)
        const h = scrolled.height
        tryVerify(() => scrolled.contentHeight > 10 * h)
        waitForRendering(scrolled)

        scrolled.contentY = 4 * h
        compareDrawnAhead(rows, hiddenRowsIn(rows, 5.5 * h, 6 * h), "scrolled down")
        scrolled.contentY = 3 * h
        compareDrawnAhead(rows, hiddenRowsIn(rows, 2 * h, 2.5 * h), "scrolled up")

        scrolled.visible = false
        compareDrawnAhead(rows, [], "hidden")
        scrolled.contentY = 6 * h
        wait(100)
        compare(rows.filter(row => row.readyStripCount > 0).length, 0, "drawn ahead while hidden")
        scrolled.visible = true
        compareDrawnAhead(rows, hiddenRowsIn(rows, 7.5 * h, 8 * h), "shown again")
    }

    // A jump far down a view draws in its frame only the rows the window shows; the rows it keeps
    // out of sight above and below are drawn between frames and handed over after, and the view
    // then looks as one drawn anew there.
    function test_aJumpDrawsInItsFrameOnlyWhatTheWindowShows() {
        const scrolled = createTemporaryObject(scrolledComponent, testCase, {})
        scrolled.view.text = paragraphs(80)
        tryCompare(scrolled.view, "count", 80)
        const rows = blocks(scrolled.view)
        const h = scrolled.height
        tryVerify(() => scrolled.contentHeight > 10 * h)
        waitForRendering(scrolled)
        wait(100)

        const top = 6 * h
        const inSight = row => row.y < top + h && row.y + row.height > top
        const window = scrolled.Window.window
        let held = null
        function atFrame() {
            if (held === null)
                held = rows.map(row => row.visible ? row.heldStripCount : -1)
        }
        window.frameSwapped.connect(atFrame)
        scrolled.contentY = top
        tryVerify(() => held !== null)
        window.frameSwapped.disconnect(atFrame)
        const shown = rows.filter(row => row.visible)
        verify(shown.some(row => row.y + row.height <= top) && shown.some(row => row.y >= top + h),
               "rows kept out of sight above and below")
        for (let i = 0; i < rows.length; ++i) {
            if (held[i] >= 0)
                compare(held[i], inSight(rows[i]) ? 1 : 0, "row " + i + " at " + rows[i].y + " in the jump's frame")
        }
        tryVerify(() => shown.every(row => row.heldStripCount === 1 && row.readyStripCount === 0), 5000,
                  "rows out of sight drawn and handed over after the jump")

        const image = grabImage(scrolled)
        scrolled.visible = false
        const anew = createTemporaryObject(scrolledComponent, testCase, {})
        anew.view.text = scrolled.view.text
        tryVerify(() => anew.contentHeight === scrolled.contentHeight)
        anew.contentY = top
        waitForRendering(anew)
        const anewImage = grabImage(anew)
        if (!image.equals(anewImage)) {
            image.save("/tmp/jump-shown.png")
            anewImage.save("/tmp/jump-anew.png")
            fail("a view after a jump differs from one drawn anew there (/tmp/jump-*.png)")
        }
    }

    // Rows left out of sight by a jump's frame and scrolled onto in the very next step, before
    // anything is drawn between frames, are drawn in the frame that shows them.
    function test_rowsLeftOutOfSightAreShownWhenScrolledOntoAtOnce() {
        const scrolled = createTemporaryObject(scrolledComponent, testCase, {})
        scrolled.view.text = paragraphs(80)
        tryCompare(scrolled.view, "count", 80)
        const h = scrolled.height
        tryVerify(() => scrolled.contentHeight > 10 * h)
        waitForRendering(scrolled)
        wait(100)

        const window = scrolled.Window.window
        let steps = 0
        function atFrame() {
            if (steps++ === 0)
                scrolled.contentY = 6 * h + h / 2
        }
        window.frameSwapped.connect(atFrame)
        scrolled.contentY = 6 * h
        tryVerify(() => steps > 1)
        window.frameSwapped.disconnect(atFrame)
        waitForRendering(scrolled)
        const image = grabImage(scrolled)
        scrolled.visible = false
        const anew = createTemporaryObject(scrolledComponent, testCase, {})
        anew.view.text = scrolled.view.text
        tryVerify(() => anew.contentHeight === scrolled.contentHeight)
        anew.contentY = scrolled.contentY
        waitForRendering(anew)
        const anewImage = grabImage(anew)
        if (!image.equals(anewImage)) {
            image.save("/tmp/jump-step-shown.png")
            anewImage.save("/tmp/jump-step-anew.png")
            fail("rows scrolled onto after a jump differ from rows drawn anew (/tmp/jump-step-*.png)")
        }
    }

    // A tall block draws the strip beyond what it keeps ahead, in bands between frames; the frame
    // that reaches it draws nothing and shows what a block drawn anew there shows.
    function test_aStripDrawnAheadIsHandedOverAsDrawn() {
        let code = "```\n"
        for (let i = 0; i < 300; ++i)
            code += "line " + i + " of the code block, with some words after it\n"
        code += "```\n"
        const scrolled = createTemporaryObject(tallComponent, testCase, {})
        scrolled.view.text = code
        tryCompare(scrolled.view, "count", 1)
        const block = blocks(scrolled.view)[0]
        tryVerify(() => block.height > 4000)
        const h = scrolled.height
        waitForRendering(scrolled)
        const shown = block.drawnRows
        // What is kept ends just above the third strip, so it is the one drawn ahead, whole.
        scrolled.contentY = 2000 - 1.5 * h
        tryCompare(block, "drawnRows", shown + 1024, 5000)
        compare(block.readyStripCount, 1)
        const drawn = block.drawnRows
        scrolled.contentY = 2150 - 1.5 * h
        waitForRendering(scrolled)
        compare(block.drawnRows, drawn, "rows drawn in the frame that shows the strip")
        compare(block.readyStripCount, 0)
        compare(block.heldStripCount, 3)

        const image = grabImage(scrolled)
        scrolled.visible = false
        const anew = createTemporaryObject(tallComponent, testCase, {})
        anew.view.text = code
        tryVerify(() => anew.contentHeight === scrolled.contentHeight)
        anew.contentY = scrolled.contentY
        waitForRendering(anew)
        const anewImage = grabImage(anew)
        if (!image.equals(anewImage)) {
            image.save("/tmp/ahead-strip.png")
            anewImage.save("/tmp/ahead-strip-anew.png")
            fail("a strip drawn ahead differs from one drawn in its frame (/tmp/ahead-strip*.png)")
        }
    }

    Component {
        id: movingComponent
        Rectangle {
            width: 10
            height: 10
            color: "red"
            NumberAnimation on x {
                from: 0
                to: 100
                duration: 400
            }
        }
    }

    // Rebuilds aimed at the screen's refresh leave other things' frames alone: an animation running
    // while a text grows is drawn at many steps and ends where it should.
    function test_anAnimationStillAnimatesWhileATextGrows() {
        const view = createTemporaryObject(viewComponent, testCase, {text: "Start"})
        tryCompare(view, "count", 1)
        const moving = createTemporaryObject(movingComponent, testCase, {y: 600})
        const window = testCase.Window.window
        const drawnAt = new Set()
        const noteFrame = () => { drawnAt.add(moving.x) }
        window.frameSwapped.connect(noteFrame)
        let words = 0
        const grow = () => { view.text += " word" + ++words }
        const timer = Qt.createQmlObject("import QtQml; Timer { interval: 3; repeat: true; running: true }", testCase)
        timer.triggered.connect(grow)
        tryCompare(moving, "x", 100, 2000)
        wait(50)
        timer.stop()
        timer.destroy()
        window.frameSwapped.disconnect(noteFrame)
        verify(words > 20, "words " + words)
        verify(drawnAt.size >= 8, "the animation was drawn at " + [...drawnAt])
        verify(drawnAt.has(100))
        tryVerify(() => view.count === 1 && view.lastBlock.Accessible.name.endsWith("word" + words))
    }

    // A view kept for another message (a list's pool of rows) gets its new font, width and text
    // one after another: its blocks are not laid out for each, but once, for what they then have.
    function test_aHeldLayoutLaysEachBlockOutOnceForWhatItThenHas_data() {
        return [
            { tag: "a new text of the same kinds", text: mixedText.replace("Title", "Heading").replace(/styled/g, "other") },
            { tag: "the same text", text: mixedText },
        ]
    }

    function test_aHeldLayoutLaysEachBlockOutOnceForWhatItThenHas(data) {
        const view = createTemporaryObject(viewComponent, testCase, { text: mixedText })
        view.width = 200
        tryVerify(() => view.count === 7)
        const items = blocks(view)
        const counts = items.map(b => b.layoutCount)
        view.holdLayout()
        view.font.weight = Font.Medium
        view.width = 240
        wait(50)
        compare(items.map(b => b.layoutCount), counts, "laid out while held")
        view.text = data.text
        view.layOutNow()
        compare(blocks(view), items, "the same rows show the new text")
        compare(items.map(b => b.layoutCount), counts.map(n => n + 1))

        const anew = createTemporaryObject(viewComponent, testCase, { x: 250, text: data.text })
        anew.width = 240
        anew.font.weight = Font.Medium
        tryVerify(() => anew.count === 7 && anew.implicitHeight === view.implicitHeight,
                  1000, anew.implicitHeight + " against " + view.implicitHeight)
        compareImages(view, anew, data.tag)
    }

    // Another row's blocks are laid out ahead, between frames, for a font and a width; a view then
    // made for that row with them takes them as they are and looks as if it laid them out itself.
    // For another font or width it lays them out itself.
    function test_blocksLaidOutAheadAreTakenAsTheyAre_data() {
        const Type = MarkdownBlockTypes.BlockType
        return [
            { tag: "the same font and width", weight: Font.Normal, width: 240, taken: type => type !== Type.rule },
            { tag: "another width", weight: Font.Normal, width: 236, taken: type => false },
            // Headings are bold and code is set in its own font, whatever the text's weight.
            { tag: "another weight", weight: Font.Medium, width: 240,
              taken: type => type === Type.heading || type === Type.codeBlock },
        ]
    }

    function test_blocksLaidOutAheadAreTakenAsTheyAre(data) {
        const text = "# " + data.tag + "\n\n" + mixedText
        messages.clear()
        messages.append({ text: "Shown now" })
        messages.append({ text: text })
        const shown = createTemporaryObject(sourcedComponent, testCase, { sourceRow: 0, visible: false })
        tryVerify(() => shown.count === 1)
        const font = Qt.font({ family: "DejaVu Sans", pixelSize: 17, weight: data.weight })
        shown.prepareLayout(1, font, data.width)
        tryVerify(() => shown.isLayoutReady(1, font, data.width), 5000)

        const next = createTemporaryObject(sourcedComponent, testCase, { sourceRow: 1 })
        tryVerify(() => next.count === 8)
        for (const block of blocks(next))
            compare(block.takenAhead, data.taken(block.blockType), block.plainText)

        // Those it took are gone: this one lays out its own.
        const anew = createTemporaryObject(viewComponent, testCase, { x: 250, text: text })
        anew.width = 240
        tryVerify(() => anew.count === 8 && anew.implicitHeight === next.implicitHeight)
        verify(blocks(anew).every(b => !b.takenAhead))
        compareImages(next, anew, data.tag)
    }
}
