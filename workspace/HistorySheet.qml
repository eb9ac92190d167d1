import QtQuick
import Penmoria.Core
import Penmoria.History
import Penmoria.Workspace

// The chat history sheet.
Sheet {
    id: sheet

    required property PenmoriaVM vm
    required property WorkspaceCommands commands

    objectName: "historySheet"
    presented: vm.historyViewPresented
    onDismissed: vm.historyViewPresented = false
    onDismissAction: commands.focusPromptIfIdle()
    content: Component { HistoryView {} }

    Connections {
        target: sheet.screen as HistoryView
        function onCloseRequested() { sheet.close() }
    }
}
