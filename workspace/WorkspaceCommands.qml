import QtQuick
import Penmoria.Workspace

// What the workspace's controls ask for, each with its haptic and its focus rule. The bar, the
// menus, the empty state, the alerts and the sheets share this one typed object:
//
//     WorkspaceCommands { id: commands; vm: vm; provider: provider
//                         onPromptFocusRequested: focused => inputBar.setPromptFocused(focused) }
QtObject {
    id: commands

    required property PenmoriaVM vm
    required property ChatProvider provider
    // The example prompts the empty state shows.
    property var randomExamplePrompts: []

    // The prompt field takes (true) or gives up (false) the keyboard focus.
    signal promptFocusRequested(bool focused)

    function drawExamplePrompts() {
        randomExamplePrompts = ExamplePrompts.draw()
    }

    function drawExamplePromptsIfNone() {
        if (randomExamplePrompts.length === 0)
            drawExamplePrompts()
    }

    function focusPromptIfIdle() {
        if (!vm.isLoading)
            promptFocusRequested(true)
    }

    function useExamplePrompt(text: string) {
        WorkspaceActions.selectionHaptic()
        vm.prompt = text
    }

    function shuffleExamplePrompts() {
        WorkspaceActions.selectionHaptic()
        drawExamplePrompts()
    }

    function submitOrStop() {
        promptFocusRequested(false)
        WorkspaceActions.selectionHaptic()
        if (vm.isLoading)
            provider.cancelStreamTask()
        else
            vm.sendPrompt(provider)
    }

    function toggleSearch() {
        WorkspaceActions.selectionHaptic()
        vm.searchEnabled = !vm.searchEnabled
    }

    function openTemplates() {
        WorkspaceActions.selectionHaptic()
        promptFocusRequested(false)
        vm.templateChanged = false
        vm.templateViewPresented = true
    }

    function presentImporter() {
        leavePromptWithHaptic()
        vm.fileImporterPresented = true
    }

    function presentModels() {
        leavePromptWithHaptic()
        vm.modelsViewPresented = true
    }

    function presentVoices() {
        leavePromptWithHaptic()
        vm.voicesViewPresented = true
    }

    function closeKeyboard() {
        leavePromptWithHaptic()
    }

    function leavePromptWithHaptic() {
        WorkspaceActions.selectionHaptic()
        promptFocusRequested(false)
    }

    function showClearChatAlert() {
        promptFocusRequested(false)
        vm.clearChatAlertPresented = true
    }

    function clearChat() {
        drawExamplePromptsIfNone()
        vm.clearChat(provider)
    }

    function retryGeneration() {
        vm.retryGeneration(provider)
    }

    // A prompt that a filled template left behind is sent when the templates sheet closes.
    function sendFilledTemplate() {
        if (vm.prompt === "" || !vm.templateChanged)
            return
        vm.sendPrompt(provider)
    }
}
