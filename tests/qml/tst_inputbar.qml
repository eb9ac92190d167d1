import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

WorkspaceTestCase {
    name: "InputBar"

    function test_submitButton_data() {
        return [
            { tag: "empty", prompt: "", active: false },
            { tag: "spaces and newlines", prompt: "  \n\t \n", active: false },
            { tag: "one letter", prompt: "x", active: true },
            { tag: "text around spaces", prompt: "  hi  ", active: true },
        ]
    }

    function test_submitButton(data) {
        const button = view.inputBar.submitButton
        typePrompt(data.prompt)
        compare(button.active, data.active)
        compare(button.enabled, data.active)
        compare(button.text, "Submit")
        compare(button.symbol, "arrow.up")
        // Inactive, the button is drawn clear: nothing to see, nothing to tap.
        compare(button.background.color.a > 0, data.active)
        mouseClick(button)
        wait(50)
        compare(view.model.chatBubbles.count, data.active ? 2 : 0)
    }

    function test_stopFormWhileLoadingCancels() {
        TestSupport.setDefaultAnswer("one two three four five six seven eight", 150)
        const button = view.inputBar.submitButton
        send("Write a poem about springtime.")
        tryVerify(() => view.model.isLoading)
        compare(button.text, "Cancel")
        compare(button.symbol, "stop.fill")
        verify(!view.inputBar.promptField.enabled)
        // Active and enabled whatever the prompt holds.
        view.model.prompt = ""
        verify(button.active)
        verify(button.enabled)
        tryVerify(() => view.chatProvider.response !== "", 5000)
        mouseClick(button)
        tryVerify(() => !view.model.isLoading, 5000)
        compare(button.text, "Submit")
        const answer = view.model.chatBubbles.count === 2 ? bubble(1).markdown.text : ""
        verify(answer.length > 0 && answer.length < "one two three four five six seven eight".length, answer)
    }

    function test_searchTogglesThePlaceholder() {
        const field = view.inputBar.promptField
        const search = findChild(view.inputBar, "searchButton")
        compare(field.placeholderText, "Ask anything")
        mouseClick(search)
        verify(view.model.searchEnabled)
        compare(field.placeholderText, "Search the web")
        compare(TestSupport.selectionHaptics(), 1)
        mouseClick(search)
        verify(!view.model.searchEnabled)
        compare(field.placeholderText, "Ask anything")

        // The haptic setting is read at each tap.
        TestSupport.setSetting("hapticFeedback", false)
        mouseClick(search)
        compare(TestSupport.selectionHaptics(), 2)
    }

    function test_focusAndCloseKeyboard() {
        const field = view.inputBar.promptField
        const close = findChild(view.inputBar, "closeKeyboardButton")
        // Shown while idle: the field has the focus.
        tryVerify(() => field.activeFocus)
        verify(close.visible)
        mouseClick(close)
        verify(!field.activeFocus)
        verify(!close.visible)
        // A tap on the bar's empty space focuses the field again.
        const panel = findChild(view.inputBar, "inputPanel")
        mouseClick(panel, panel.width / 2, panel.height - 8)
        verify(field.activeFocus)
    }

    function test_pasteReplacesThePrompt() {
        typePrompt("old text")
        TestSupport.setClipboardText("pasted text")
        const menu = openAttachMenu()
        mouseClick(menuEntry(menu, "pasteText"))
        tryCompare(view.model, "prompt", "pasted text")
    }
}
