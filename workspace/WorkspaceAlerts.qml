import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// The "Error" and "Clear Chat" alerts, each bound both ways to the flag that presents it.
Item {
    id: alerts

    required property PenmoriaVM vm
    required property ChatProvider provider
    required property WorkspaceCommands commands
    readonly property alias errorAlert: errorAlert
    readonly property alias clearChatAlert: clearChatAlert

    AlertDialog {
        id: errorAlert
        objectName: "errorAlert"
        title: "Error"
        presented: alerts.provider.fetchFailed
        message: alerts.provider.errorMessage
        actionText: "Try Again"
        onDismissed: alerts.provider.fetchFailed = false
        onAction: alerts.commands.retryGeneration()
    }

    AlertDialog {
        id: clearChatAlert
        objectName: "clearChatAlert"
        title: "Clear Chat"
        presented: alerts.vm.clearChatAlertPresented
        message: "Are you sure you want to clear the chat?"
        actionText: "Clear"
        destructive: true
        onDismissed: alerts.vm.clearChatAlertPresented = false
        onAction: alerts.commands.clearChat()
    }
}
