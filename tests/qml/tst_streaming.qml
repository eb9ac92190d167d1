import QtQuick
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
