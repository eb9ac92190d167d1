import QtQuick
import QtQuick.Controls
import Penmoria.Core

// The "Error" and "Clear Chat" alerts, each bound both ways to the flag that presents it.
Item {
    id: alerts

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property alias errorAlert: errorAlert
    readonly property alias clearChatAlert: clearChatAlert

    AlertDialog {
        id: errorAlert
        objectName: "errorAlert"
        title: "Error"
        presented: alerts.view.chatProvider.fetchFailed
        message: alerts.view.chatProvider.errorMessage
        actionText: "Try Again"
        onDismissed: alerts.view.chatProvider.fetchFailed = false
        onAction: alerts.view.retryGeneration()
    }

    AlertDialog {
        id: clearChatAlert
        objectName: "clearChatAlert"
        title: "Clear Chat"
        presented: alerts.view.model.clearChatAlertPresented
        message: "Are you sure you want to clear the chat?"
        actionText: "Clear"
        destructive: true
        onDismissed: alerts.view.model.clearChatAlertPresented = false
        onAction: alerts.view.clearChat()
    }
}
