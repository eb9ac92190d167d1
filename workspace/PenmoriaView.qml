import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Workspace

// The workspace: the chat since launch, the empty state with example prompts, the input bar, the
// toolbar with the title menu, the alerts, sheets and file dialogs. It owns the view model, the
// generation service and the speech service for as long as it lives.
Page {
    id: view

    readonly property alias model: vm
    readonly property alias chatProvider: provider
    // What the chat's bubbles do; it makes the speech service at the first Speak, since finding the
    // installed voices can take the engine seconds.
    readonly property alias bubbleActions: bubbleActions
    readonly property bool isPromptFocused: inputBar.promptFocused
    property var randomExamplePrompts: []

    readonly property alias chatList: chatList
    readonly property alias inputBar: inputBar
    readonly property alias titleMenu: header.titleMenu
    readonly property alias alerts: alerts
    readonly property alias sheets: sheets
    readonly property alias fileDialogs: fileDialogs

    PenmoriaVM { id: vm }
    ChatProvider { id: provider }
    WorkspaceBubbleActions {
        id: bubbleActions
        vm: vm
        provider: provider
    }

    background: Rectangle { color: Colors.systemBackground }

    header: WorkspaceHeader {
        id: header
        view: view
    }

    ChatList {
        id: chatList
        view: view
        anchors.fill: parent
        bottomMargin: inputBar.height
    }

    InputBar {
        id: inputBar
        view: view
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    WorkspaceAlerts { id: alerts; view: view }
    WorkspaceSheets { id: sheets; view: view }
    WorkspaceFileDialogs { id: fileDialogs; vm: vm }

    Connections {
        target: vm
        function onTimerTick() {
            if (vm.isLoading)
                chatList.scrollToBottom()
        }
        function onDidFinishGeneratingBubbleChanged() {
            if (vm.didFinishGeneratingBubble)
                chatList.scrollToBottom()
        }
        function onOnboardingViewPresentedChanged() {
            if (vm.onboardingViewPresented)
                view.setPromptFocused(false)
        }
    }

    Component.onCompleted: {
        vm.stopTimerIfIdle()
        prepareOnAppear()
    }
    Component.onDestruction: stopOnDisappear()

    function drawExamplePrompts() {
        randomExamplePrompts = ExamplePrompts.draw()
    }

    function prepareOnAppear() {
        if (randomExamplePrompts.length === 0)
            drawExamplePrompts()
        vm.handleAppOpen()
        vm.replaceUnselectableModel()
        if (!vm.isLoading)
            setPromptFocused(true)
    }

    function stopOnDisappear() {
        provider.cancelStreamTask()
        bubbleActions.stopSpeaking()
    }

    function setPromptFocused(focused) {
        inputBar.setPromptFocused(focused)
    }

    function focusPromptIfIdle() {
        if (!vm.isLoading)
            setPromptFocused(true)
    }

    function useExamplePrompt(text) {
        WorkspaceActions.selectionHaptic()
        vm.prompt = text
    }

    function shuffleExamplePrompts() {
        WorkspaceActions.selectionHaptic()
        drawExamplePrompts()
    }

    function submitOrStop() {
        setPromptFocused(false)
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
        setPromptFocused(false)
        vm.templateChanged = false
        vm.templateViewPresented = true
    }

    // `flag` names a presentation flag of the view model.
    function presentWithHaptic(flag) {
        WorkspaceActions.selectionHaptic()
        setPromptFocused(false)
        vm[flag] = true
    }

    function closeKeyboard() {
        WorkspaceActions.selectionHaptic()
        setPromptFocused(false)
    }

    function showClearChatAlert() {
        setPromptFocused(false)
        vm.clearChatAlertPresented = true
    }

    function clearChat() {
        if (randomExamplePrompts.length === 0)
            drawExamplePrompts()
        vm.clearChat(provider)
    }

    function retryGeneration() {
        vm.retryGeneration(provider)
    }
}
