import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// "Clear Chat": asks before the chat goes; bound both ways to its flag.
AlertDialog {
    required property PenmoriaVM vm
    required property WorkspaceCommands commands

    objectName: "clearChatAlert"
    title: "Clear Chat"
    presented: vm.clearChatAlertPresented
    message: "Are you sure you want to clear the chat?"
    actionText: "Clear"
    destructive: true
    onDismissed: vm.clearChatAlertPresented = false
    onAction: commands.clearChat()
}
