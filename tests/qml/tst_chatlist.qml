import QtQuick
import QtTest
import Penmoria.Core
import Penmoria.Workspace
import Penmoria.TestSupport

// The chat list builds only the rows near the viewport and reuses them: each row must still show
// its own bubble, and the scrolling rules must reach rows that are not built.
WorkspaceTestCase {
    name: "ChatList"

    SignalSpy {
        id: releasedSpy
        signalName: "released"
    }

    function answerText(i) {
        return "Answer " + i + "\n\nA second paragraph, so that every answer takes some room.\n\n- one\n- two"
    }

    function tallAnswer(i) {
        let text = ""
        for (let p = 0; p < 30; ++p)
            text += "Paragraph " + p + " of answer " + i + ", long enough to take a line or two.\n\n"
        return text
    }

    // About two thirds of the window high.
    function mediumAnswer(i) {
        let text = "## Answer " + i + "\n\n"
        for (let p = 0; p < 8; ++p)
            text += "Paragraph " + p + ", long enough to take a line.\n\n"
        return text
    }

    function builtRows() {
        let built = 0
        for (let i = 0; i < view.chatList.bubbleCount; ++i)
            built += view.chatList.itemAtIndex(i) ? 1 : 0
        return built
    }

    function fillChat(exchanges, answerOf = answerText) {
        for (let i = 0; i < exchanges; ++i) {
            TestSupport.setDefaultAnswer(answerOf(i), 0)
            send("Question " + i)
            tryVerify(() => view.model.chatBubbles.count === 2 * (i + 1) && !view.model.isLoading, 10000)
        }
    }

    // The last bubble's bottom sits at the bottom of the visible area (above the input bar).
    function lastBubbleAtTheEnd() {
        const list = view.chatList
        const last = list.bubbleAt(list.bubbleCount - 1)
        if (!last)
            return false
        const bottom = last.mapToItem(list, 0, last.height).y
        return Math.abs(bottom - (list.height - list.bottomMargin)) < 1.5
    }

    function scrollToTop() {
        const list = view.chatList
        // As a user would: after the list has come to rest (a scroll asked for waits for a frame).
        tryVerify(() => !list.scrolling && !list.scrollPending, 3000)
        list.contentY = list.originY - list.topMargin
        wait(50)
        verify(!lastBubbleAtTheEnd())
    }

    function test_reusedRowsShowTheirOwnBubble() {
        fillChat(10)
        const list = view.chatList
        tryVerify(() => !list.scrolling, 3000)
        // Not every row is built at once.
        verify(list.bubbleAt(0) === null || list.bubbleAt(list.bubbleCount - 1) === null)
        for (const order of [[...Array(20).keys()], [...Array(20).keys()].reverse()]) {
            for (const i of order) {
                list.positionViewAtIndex(i, ListView.Center)
                const bubble = list.bubbleAt(i)
                verify(bubble, "row " + i)
                compare(bubble.sourceRow, i)
                compare(bubble.isResponse, i % 2 === 1)
                compare(bubble.markdown.text, i % 2 === 0 ? "Question " + i / 2 : answerText((i - 1) / 2))
                // Its blocks are the ones of its own text: a question is one paragraph; an answer
                // two paragraphs and two list items.
                const blocks = i % 2 === 0 ? 1 : 4
                tryVerify(() => list.bubbleAt(i).markdown.count === blocks, 5000,
                          "row " + i + " shows " + list.bubbleAt(i).markdown.count + " blocks")
            }
        }
    }

    // Rows made for the list, in use or kept for reuse.
    function madeBubbles() {
        const made = []
        const children = view.chatList.contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i] as BubbleView)
                made.push(children[i])
        }
        return made
    }

    // A reused row takes the blocks of its answer ready, built off the GUI thread: scrolling
    // through a long chat both ways, every row shows its own answer and none is parsed again.
    function test_reusedRowsTakeTheirOwnAnswersBlocksWithoutParsing() {
        fillChat(10, mediumAnswer)
        const list = view.chatList
        tryVerify(() => !list.scrolling, 3000)
        const parses = new Map()
        for (const bubble of madeBubbles())
            parses.set(bubble, bubble.markdown.parseCount)
        for (const order of [[...Array(20).keys()], [...Array(20).keys()].reverse()]) {
            for (const i of order) {
                list.positionViewAtIndex(i, ListView.Center)
                const bubble = list.bubbleAt(i)
                verify(bubble, "row " + i)
                compare(bubble.markdown.text, i % 2 === 0 ? "Question " + i / 2 : mediumAnswer((i - 1) / 2))
                // A heading and eight paragraphs; the heading names the answer.
                compare(bubble.markdown.count, i % 2 === 0 ? 1 : 9, "row " + i)
                compare(bubble.markdown.itemAt(0).plainText,
                        i % 2 === 0 ? "Question " + i / 2 : "Answer " + (i - 1) / 2)
                // Rows ahead are built as each row is made.
                for (const next of [i - 2, i + 2]) {
                    if (next >= 0 && next < 20)
                        tryVerify(() => bubble.markdown.isRowReady(next), 5000, "row " + next + " ready")
                }
            }
        }
        for (const bubble of madeBubbles())
            compare(bubble.markdown.parseCount, parses.has(bubble) ? parses.get(bubble) : 0)
    }

    // Scrolling up through long answers, each row the list makes or reuses in a step shows, in that
    // very step, its own text complete, with its blocks laid out ahead between the frames before;
    // a jump far away (the End key, a scroll bar dragged) lays out at once what it shows.
    function test_rowsBroughtInByScrollingComeLaidOutAhead() {
        fillChat(8, mediumAnswer)
        const list = view.chatList
        tryVerify(() => !list.scrolling, 3000)
        const top = list.originY - list.topMargin
        const checkRow = (i, what) => {
            const row = list.itemAtIndex(i)
            const own = i % 2 === 0 ? "Question " + i / 2 : mediumAnswer((i - 1) / 2)
            compare(row.markdown.text, own, what + " row " + i)
            compare(row.markdown.count, i % 2 === 0 ? 1 : 9, what + " row " + i)
            compare(row.markdown.itemAt(0).plainText, i % 2 === 0 ? own : "Answer " + (i - 1) / 2)
            return row
        }
        const made = new Set()
        for (let i = 0; i < list.bubbleCount; ++i) {
            if (list.itemAtIndex(i))
                made.add(i)
        }
        let laidOutAhead = 0
        while (list.contentY > top) {
            list.contentY = Math.max(top, list.contentY - 100)
            for (let i = 0; i < list.bubbleCount; ++i) {
                if (!list.itemAtIndex(i) || made.has(i))
                    continue
                made.add(i)
                const row = checkRow(i, "scrolled to")
                for (let b = 0; b < row.markdown.count; ++b)
                    verify(row.markdown.itemAt(b).takenAhead, "row " + i + " block " + b + " laid out in the step")
                ++laidOutAhead
            }
            wait(16)
            // A loaded machine may need more than a frame for the turns between frames.
            tryVerify(() => !TestSupport.isWorkBetweenFramesWaiting(), 3000, "work between frames done")
        }
        verify(laidOutAhead >= 8, laidOutAhead + " rows brought in")

        list.positionViewAtIndex(list.bubbleCount - 1, ListView.End)
        let inSight = 0
        for (let i = 0; i < list.bubbleCount; ++i) {
            const row = list.itemAtIndex(i)
            if (row && row.y + row.height > list.contentY && row.y < list.contentY + list.height) {
                checkRow(i, "jumped to")
                ++inSight
            }
        }
        verify(inSight > 0)
    }

    // The height of every row made, in use or kept for reuse.
    function madeRowsHeight() {
        let height = 0
        const children = view.chatList.contentItem.children
        for (let i = 0; i < children.length; ++i)
            height += (children[i] as BubbleView) ? children[i].height + view.chatList.spacing : 0
        return height
    }

    // A row's height must be its text's from the moment the list makes it: one still waiting for
    // the next frame's layout is small, and the list makes rows until those small heights fill
    // the view and its caches.
    function test_aLongChatShownAtOnceMakesOnlyTheRowsNearTheView() {
        const list = view.chatList
        for (let i = 0; i < 100; ++i) {
            TestSupport.appendBubble(view.model, "Question " + i, false)
            TestSupport.appendBubble(view.model, mediumAnswer(i), true)
        }
        tryVerify(lastBubbleAtTheEnd, 3000)
        // Rows for the view and its caches at the top, where the list starts, and at the end,
        // where it goes: by their real heights, no more than twice that.
        verify(madeRowsHeight() <= 2 * (list.height + 2 * list.cacheBuffer),
               bubbleItems() + " rows made, " + madeRowsHeight() + " px high")
    }

    // A list keeps its current row made however far out of sight, and moves a highlight after it
    // with an animation of its own, which draws frames at 400 px/s of the row's move: the chat has
    // no current row, so a long chat, scrolled through and left alone, draws nothing.
    function test_aLongChatScrolledThroughAndLeftAloneDrawsNothing() {
        const list = view.chatList
        for (let i = 0; i < 100; ++i) {
            TestSupport.appendBubble(view.model, "Question " + i, false)
            TestSupport.appendBubble(view.model, mediumAnswer(i), true)
        }
        tryVerify(lastBubbleAtTheEnd, 3000)
        // No caret blinking.
        view.setPromptFocused(false)
        frameSpy.target = view.Window.window
        for (const end of ["top", "end"]) {
            if (end === "top") {
                for (let y = list.contentY; y > list.originY; y -= 300) {
                    list.contentY = y
                    wait(16)
                }
                scrollToTop()
            } else {
                list.scrollToBottom()
                tryVerify(lastBubbleAtTheEnd, 3000)
            }
            // Once the scroll bar has faded.
            wait(1200)
            frameSpy.clear()
            wait(800)
            compare(frameSpy.count, 0, "frames drawn at the " + end)
        }
    }

    function test_scrollsToTheLastBubbleWhenTheCountChangesAndWhenAnAnswerEnds() {
        fillChat(6)
        tryVerify(lastBubbleAtTheEnd, 3000)
        scrollToTop()
        TestSupport.setDefaultAnswer("The end.", 0)
        send("One more")
        tryVerify(() => !view.model.isLoading && view.model.chatBubbles.count === 14, 10000)
        tryVerify(lastBubbleAtTheEnd, 3000)
    }

    // Answers far taller than the window: reaching the end from the top builds the rows at the
    // end, not every row in between.
    function test_scrollingToTheEndOfTallAnswersBuildsOnlyTheRowsInSight() {
        fillChat(8, tallAnswer)
        tryVerify(lastBubbleAtTheEnd, 3000)
        scrollToTop()
        TestSupport.setDefaultAnswer(tallAnswer(8), 0)
        send("One more")
        tryVerify(() => !view.model.isLoading && view.model.chatBubbles.count === 18, 10000)
        tryVerify(lastBubbleAtTheEnd, 3000)
        verify(builtRows() <= 6, builtRows() + " rows built")
    }

    function test_scrollsOnceASecondWhileAnAnswerStreams() {
        fillChat(6)
        TestSupport.setDefaultAnswer("one two three four five six seven eight", 300)
        send("A slow answer")
        tryVerify(() => view.chatProvider.response !== "", 5000)
        const streamed = view.chatList.bubbleAt(view.chatList.bubbleCount - 1)
        verify(streamed.markdown.streaming)
        verify(!view.chatList.bubbleAt(view.chatList.bubbleCount - 3).markdown.streaming)
        scrollToTop()
        // Brought back by the timer's tick while the answer is still coming.
        tryVerify(lastBubbleAtTheEnd, 2500)
        verify(view.model.isLoading)
        view.chatProvider.cancelStreamTask()
        tryVerify(() => !view.model.isLoading, 5000)
        verify(!streamed.markdown.streaming)
    }

    // Rows alive under the list, shown or kept hidden for reuse.
    function bubbleItems() {
        const children = view.chatList.contentItem.children
        let count = 0
        for (let i = 0; i < children.length; ++i)
            count += (children[i] as BubbleView) ? 1 : 0
        return count
    }

    // Nothing else would lay the empty list out again, so the rows kept for reuse must be let go
    // when the chat is cleared (with their text documents and drawn strips, most of a chat's memory).
    function test_clearingTheChatLetsGoOfEveryRow() {
        fillChat(8, tallAnswer)
        const list = view.chatList
        tryVerify(() => !list.scrolling, 3000)
        scrollToTop()
        list.positionViewAtEnd()
        wait(50)
        verify(bubbleItems() > 0)
        releasedSpy.clear()
        releasedSpy.target = findChild(list, "chatMemoryRelease")
        view.model.clearChat(view.chatProvider)
        releasedSpy.wait(3000)
        compare(bubbleItems(), 0)
        // Nor are the strip images of those rows kept for rows to come.
        compare(TestSupport.keptStripImageBytes(), 0)
        // The list still builds rows for a new chat.
        fillChat(1)
        tryVerify(() => list.bubbleAt(1) !== null && list.bubbleAt(1).markdown.count === 4, 3000)
    }

    // The memory is given back half a second after a clear and again later; a chat begun before
    // then reuses it instead, and its first answer is not stalled by the collection.
    function test_aChatBegunRightAfterAClearCancelsTheRelease() {
        fillChat(2)
        releasedSpy.clear()
        releasedSpy.target = findChild(view.chatList, "chatMemoryRelease")
        view.model.clearChat(view.chatProvider)
        wait(100)
        fillChat(1)
        wait(2500)
        compare(releasedSpy.count, 0)
    }

    function test_clearingTheChatShowsTheEmptyStateWithoutScrolling() {
        fillChat(3)
        view.model.clearChat(view.chatProvider)
        compare(view.chatList.bubbleCount, 0)
        wait(100)
        verify(view.chatList.emptyState.visible)
        compare(view.chatList.bubbleAt(0), null)
        compare(view.chatList.contentY, view.chatList.originY - view.chatList.topMargin)
    }

    SignalSpy {
        id: frameSpy
        signalName: "frameSwapped"
    }

    // A window with no bubble has not made the row's type; the first question is still drawn, at
    // its full height, in the very next frame.
    // The chat's fonts are loaded ahead once the window has drawn and is left alone, and not at
    // all once a prompt was sent: the answer then loads what it needs itself.
    function test_theChatsFontsAreLoadedAheadOnlyWhileTheChatIsEmpty_data() {
        return [
            { tag: "left alone", sendFirst: false },
            { tag: "prompt sent at once", sendFirst: true },
        ]
    }

    function test_theChatsFontsAreLoadedAheadOnlyWhileTheChatIsEmpty(data) {
        const warmUp = findChild(view.chatList, "answerFontWarmUp")
        verify(warmUp)
        const pieces = warmUp.remaining
        verify(pieces > 0, "it ran before the window was left alone")
        if (data.sendFirst) {
            TestSupport.setDefaultAnswer("Hello **world**", 0)
            send("The first question")
            waitForAnswer()
            wait(warmUp.quietMs + 500)
            compare(warmUp.remaining, pieces)
            // The row of the first bubble was still made from its address as it came.
            verify(view.chatList.itemAtIndex(0))
        } else {
            tryCompare(warmUp, "remaining", 0, warmUp.quietMs + 5000)
            compare(view.chatList.row, null)
        }
    }

    function test_theFirstBubbleIsDrawnInTheFrameAfterSending() {
        const list = view.chatList
        compare(list.row, null)
        waitForRendering(view)
        frameSpy.target = view.Window.window
        frameSpy.clear()
        TestSupport.setDefaultAnswer("one two three", 300)
        send("The first question")
        frameSpy.wait(3000)
        const first = list.itemAtIndex(0)
        verify(first, "no row in the first frame")
        verify(first.visible && first.height > 20, "row " + first.height + " px high")
        compare(first.markdown.count, 1)
        view.chatProvider.cancelStreamTask()
        tryVerify(() => !view.model.isLoading, 5000)
    }
}
