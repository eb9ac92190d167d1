import QtQuick
import QtQuick.Controls.Basic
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
    readonly property alias randomExamplePrompts: commands.randomExamplePrompts
    readonly property alias commands: commands

    readonly property alias chatList: chatList
    readonly property alias inputBar: inputBar
    readonly property alias titleMenu: header.titleMenu
    readonly property alias alerts: alerts
    readonly property alias sheets: sheets
    readonly property alias fileDialogs: fileDialogs

    PenmoriaVM { id: vm }
    ChatProvider { id: provider }
    WorkspaceCommands {
        id: commands
        vm: vm
        provider: provider
        onPromptFocusRequested: focused => view.setPromptFocused(focused)
    }
    WorkspaceBubbleActions {
        id: bubbleActions
        vm: vm
        provider: provider
    }

    background: Rectangle { color: Colors.systemBackground }

    header: WorkspaceHeader {
        id: header
        vm: vm
        commands: commands
    }

    ChatList {
        id: chatList
        vm: vm
        provider: provider
        commands: commands
        bubbleActions: bubbleActions
        anchors.fill: parent
        bottomMargin: inputBar.height
    }

    InputBar {
        id: inputBar
        vm: vm
        commands: commands
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    WorkspaceAlerts { id: alerts; vm: vm; provider: provider; commands: commands }
    WorkspaceSheets { id: sheets; vm: vm; commands: commands }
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

    function prepareOnAppear() {
        commands.drawExamplePromptsIfNone()
        vm.handleAppOpen()
        vm.replaceUnselectableModel()
        if (!vm.isLoading)
            setPromptFocused(true)
    }

    function stopOnDisappear() {
        provider.cancelStreamTask()
        bubbleActions.stopSpeaking()
    }

    function setPromptFocused(focused: bool) {
        inputBar.setPromptFocused(focused)
    }
}
