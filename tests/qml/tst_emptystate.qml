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
}
