import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

WorkspaceTestCase {
    name: "EmptyState"

    function test_exampleListIsExact() {
        const all = ExamplePrompts.all
        compare(all.length, 104)
        compare(new Set(all).size, 104)
        compare(all[13], "Write a fun bio for a pet's Instagram profile.")
        compare(all[93], "List 3 things you\u2019re grateful for today.")
    }

    function test_tenDistinctCardsFromTheList() {
        const cards = view.chatList.emptyState.cardRepeater
        verify(view.chatList.emptyState.visible)
        compare(cards.count, 10)
        const texts = []
        for (let i = 0; i < cards.count; ++i)
            texts.push(cards.itemAt(i).text)
        compare(new Set(texts).size, 10)
        for (const text of texts)
            verify(ExamplePrompts.all.includes(text), text)
        // The refresh button ends the row.
        const refresh = findChild(view.chatList.emptyState, "refreshExamplesButton")
        verify(refresh.x > cards.itemAt(9).x)
    }

    function test_cardTapReplacesThePromptAndSendsNothing() {
        typePrompt("something typed before")
        view.setPromptFocused(true)
        tryVerify(() => view.isPromptFocused)
        const card = view.chatList.emptyState.cardRepeater.itemAt(3)
        mouseClick(card)
        compare(view.model.prompt, card.text)
        // Typing goes on in the field.
        verify(view.isPromptFocused)
        compare(TestSupport.selectionHaptics(), 1)
        wait(100)
        compare(TestSupport.requestCount(), 0)
        compare(view.model.chatBubbles.count, 0)
    }

    function test_refreshDrawsAgainAndClearingKeepsTheCards() {
        const before = view.randomExamplePrompts.slice()
        const strip = view.chatList.emptyState.exampleStrip
        strip.contentX = strip.contentWidth - strip.width
        mouseClick(findChild(view.chatList.emptyState, "refreshExamplesButton"))
        compare(TestSupport.selectionHaptics(), 1)
        verify(JSON.stringify(view.randomExamplePrompts) !== JSON.stringify(before))

        const shown = view.randomExamplePrompts.slice()
        send("Explain how rainbows form in simple terms.")
        waitForAnswer()
        verify(!view.chatList.emptyState.visible)
        view.model.clearChatAlertPresented = true
        const alert = view.alerts.clearChatAlert
        tryVerify(() => alert.opened)
        mouseClick(alert.actionButton)
        tryCompare(view.model.chatBubbles, "count", 0)
        verify(view.chatList.emptyState.visible)
        compare(view.randomExamplePrompts, shown)
    }

    // Whether `item` lies wholly in the visible part of the example strip.
    function inView(item) {
        const strip = view.chatList.emptyState.exampleStrip
        const left = item.mapToItem(strip, 0, 0).x
        return left >= 0 && left + item.width <= strip.width
    }

    // Clicks `button` and waits for the page scroll it starts to settle.
    function clickAndSettle(button) {
        const strip = view.chatList.emptyState.exampleStrip
        const before = strip.contentX
        mouseClick(button)
        tryVerify(() => strip.contentX !== before)
        let last = -1
        tryVerify(() => {
            const settled = strip.contentX === last
            last = strip.contentX
            return settled
        }, 2000)
    }

    function test_stripShowsThereIsMoreAndPagesWithTheArrows() {
        const state = view.chatList.emptyState
        const strip = state.exampleStrip
        const fades = [findChild(state, "leadingFade"), findChild(state, "trailingFade")]
        const arrows = [state.scrollLeftButton, state.scrollRightButton]
        verify(view.isPromptFocused)
        verify(strip.contentWidth > strip.width)
        compare(strip.contentX, 0)
        compare([fades[0].visible, fades[1].visible], [false, true])
        compare([arrows[0].visible, arrows[1].visible], [false, true])
        verify(!arrows[0].enabled)

        let pages = 0
        while (arrows[1].visible && pages < 20) {
            clickAndSettle(arrows[1])
            ++pages
            verify(fades[0].visible && arrows[0].visible)
        }
        verify(pages >= 2, "a page per click")
        compare(strip.contentX, strip.contentWidth - strip.width)
        verify(!fades[1].visible && !arrows[1].enabled)
        verify(inView(state.refreshButton))
        while (arrows[0].visible && pages-- > -20)
            clickAndSettle(arrows[0])
        compare(strip.contentX, 0)
        // The arrows are for the mouse: they leave the keyboard in the prompt field.
        verify(view.isPromptFocused)
        compare(TestSupport.selectionHaptics(), 0)
    }

    function test_tabReachesEveryCardAndTheRowFollows() {
        const state = view.chatList.emptyState
        findChild(view.header, "historyButton").forceActiveFocus(Qt.TabFocusReason)
        const met = []
        for (let i = 0; i < 30 && !met.includes("refresh"); ++i) {
            keyClick(Qt.Key_Tab)
            const item = view.Window.activeFocusItem
            verify(item !== state.scrollLeftButton && item !== state.scrollRightButton)
            if (item.objectName === "exampleCard" || item === state.refreshButton) {
                verify(inView(item), "out of view: " + item.text)
                met.push(item === state.refreshButton ? "refresh" : item.text)
            }
        }
        compare(met, view.randomExamplePrompts.concat(["refresh"]))
        verify(state.exampleStrip.contentX > 0)
        // Shift+Tab walks back to the first card and the row returns to its start.
        for (let i = 0; i < 10; ++i)
            keyClick(Qt.Key_Backtab)
        compare(view.Window.activeFocusItem, state.cardRepeater.itemAt(0))
        compare(state.exampleStrip.contentX, 0)
    }

    function test_arrowKeysWalkTheCardsAndAChosenCardHandsTheKeyboardToThePrompt() {
        const state = view.chatList.emptyState
        const cards = state.cardRepeater
        cards.itemAt(0).forceActiveFocus(Qt.TabFocusReason)
        for (let i = 1; i <= cards.count; ++i) {
            keyClick(Qt.Key_Right)
            const expected = i < cards.count ? cards.itemAt(i) : state.refreshButton
            compare(view.Window.activeFocusItem, expected)
            verify(inView(expected), "card " + i)
        }
        keyClick(Qt.Key_Right) // nothing after the refresh button
        compare(view.Window.activeFocusItem, state.refreshButton)
        for (let i = cards.count - 1; i >= 4; --i) {
            keyClick(Qt.Key_Left)
            compare(view.Window.activeFocusItem, cards.itemAt(i))
            verify(inView(cards.itemAt(i)), "card " + i)
        }

        // Space or Return fills the prompt with the focused card and the field takes the keyboard.
        for (const key of [Qt.Key_Space, Qt.Key_Return]) {
            const card = view.Window.activeFocusItem
            typePrompt("typed before")
            keyClick(key)
            compare(view.model.prompt, card.text)
            verify(!card.activeFocus)
            verify(view.isPromptFocused)
            cards.itemAt(2).forceActiveFocus(Qt.TabFocusReason)
        }
        keyClick(Qt.Key_Escape)
        compare(TestSupport.requestCount(), 0)
        compare(view.model.chatBubbles.count, 0)
    }
}
