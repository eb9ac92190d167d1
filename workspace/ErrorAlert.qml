import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// "Error": why the answer failed, with "Try Again"; bound both ways to the provider's flag.
AlertDialog {
    required property ChatProvider provider
    required property WorkspaceCommands commands

    objectName: "errorAlert"
    title: "Error"
    presented: provider.fetchFailed
    message: provider.errorMessage
    actionText: "Try Again"
    onDismissed: provider.fetchFailed = false
    onAction: commands.retryGeneration()
}
