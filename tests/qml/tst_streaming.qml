import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

WorkspaceTestCase {
    name: "Streaming"

    function test_streamedAnswerIsShownSavedAndThePromptClears() {
        const answer = "## Result\n\nSome **bold** text with `code`.\n\n```js\nlet a = 1 < 2\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"
        TestSupport.setDefaultAnswer(answer, 1)
        send("Create a table comparing dogs and cats.")
        waitForAnswer()
        compare(bubble(0).markdown.text, "Create a table comparing dogs and cats.")
        verify(!bubble(0).isResponse)
        compare(bubble(1).markdown.text, answer)
        verify(bubble(1).isResponse)
        // Drawn as typed blocks: heading, paragraph, code block, table.
        const blocks = bubble(1).markdown.blocks
        tryCompare(bubble(1).markdown, "count", 4)
        tryCompare(view.model, "prompt", "")
        const saved = TestSupport.savedContents()
        verify(saved.length > 0)
        compare(saved[0].prompt, "Create a table comparing dogs and cats.")
        compare(saved[0].response, answer)
        verify(TestSupport.consoleLines().includes("\u2705 Saved Response"))
    }

    function test_progressRowOnlyAfterTheFirstPiece() {
        TestSupport.setDefaultAnswer("alpha beta gamma delta", 400)
        send("List the steps to make pancakes.")
        tryVerify(() => view.model.isLoading && view.model.chatBubbles.count === 2)
        // Before any text: the answer bubble shows its own indicator, no progress row.
        compare(view.chatProvider.response, "")
        verify(!view.chatList.answerProgressRow.visible)
        verify(findChild(bubble(1), "bubbleProgress").visible)
        tryVerify(() => view.chatProvider.response !== "", 5000)
        verify(view.chatList.answerProgressRow.visible)
        verify(!findChild(bubble(1), "bubbleProgress").visible)
        waitForAnswer()
        verify(!view.chatList.answerProgressRow.visible)
    }

    // A frame drawn while an answer streams in shows something new: a rebuild of its blocks, the
    // progress row's turn, the scroll bar fading, or the chat's scroll to the answer's end (which Qt
    // follows with a frame or two of its own). Items changed in a frame's own polish would have
    // every rebuild's frame followed by one with nothing to draw; a stray few come from elsewhere
    // (a frame asked for by another item of the window).
    function test_aStreamingAnswerDrawsNoFrameWithNothingNew() {
        const words = []
        for (let i = 0; i < 150; ++i)
            words.push(i % 15 === 14 ? "end.\n\n- item\n\n" : "word")
        TestSupport.setDefaultAnswer(words.join(" "), 4)
        send("Write a long list.")
        tryVerify(() => view.model.chatBubbles.count === 2 && view.chatProvider.response !== "", 5000)
        const list = view.chatList
        const markdown = bubble(1).markdown
        const spinner = list.answerProgressRow.children[0]
        const window = view.Window.window
        const scrollBar = list.ScrollBar.vertical.contentItem
        let news = true
        let nearScroll = 0
        let frames = 0
        let rebuilds = 0
        const empty = []
        const noteNews = () => { news = true }
        const noteRebuild = () => {
            news = true
            ++rebuilds
        }
        const noteScroll = () => { nearScroll = 3 }
        const noteFrame = () => {
            if (!view.model.isLoading)
                return
            ++frames
            if (list.scrolling)
                nearScroll = 3
            if (!news && nearScroll === 0)
                empty.push(frames)
            news = false
            nearScroll = Math.max(0, nearScroll - 1)
        }
        markdown.rebuilt.connect(noteRebuild)
        spinner.phaseChanged.connect(noteNews)
        scrollBar.opacityChanged.connect(noteNews)
        list.scrollPendingChanged.connect(noteScroll)
        window.frameSwapped.connect(noteFrame)
        verify(TestSupport.runLoopWhile(view.model, "isLoading", 10000))
        window.frameSwapped.disconnect(noteFrame)
        list.scrollPendingChanged.disconnect(noteScroll)
        scrollBar.opacityChanged.disconnect(noteNews)
        spinner.phaseChanged.disconnect(noteNews)
        markdown.rebuilt.disconnect(noteRebuild)
        verify(rebuilds >= 20, "rebuilds " + rebuilds)
        verify(empty.length < rebuilds / 4, "frames with nothing new " + empty + " of " + frames + ", rebuilds " + rebuilds)
    }

    function test_userBubbleHasNoOptionsOrRetry() {
        send("Write a haiku about a sunny beach day.")
        waitForAnswer()
        verify(!findChild(bubble(0), "optionsButton").visible)
        verify(findChild(bubble(1), "optionsButton").visible)
        verify(!menuEntry(bubble(0).makeContextMenu(), "retryEntry").shown)
        verify(menuEntry(bubble(1).makeContextMenu(), "retryEntry").shown)
        // The context menu opens on a right-click.
        mouseClick(findChild(bubble(0), "bubbleBody"), 20, 10, Qt.RightButton)
        tryVerify(() => bubble(0).contextMenu.opened)
        bubble(0).contextMenu.close()
    }

    function test_copyUsesThePlainText() {
        TestSupport.setDefaultAnswer("Some **bold** and *soft* words", 0)
        send("Paraphrase this sentence: The sky was painted with colors.")
        waitForAnswer()
        const menu = openOptionsMenu(bubble(1))
        mouseClick(menuEntry(menu, "copyEntry"))
        tryVerify(() => TestSupport.clipboardText() === "Some bold and soft words")
    }
}
