import QtQuick
import Penmoria.Core
import Penmoria.Settings
import Penmoria.Workspace

// The settings sheet; a new screen at every presentation.
Sheet {
    id: sheet

    required property PenmoriaVM vm
    required property WorkspaceCommands commands

    objectName: "settingsSheet"
    presented: vm.settingsViewPresented
    keepsScreen: false
    sheetBackground: Colors.systemGroupedBackground
    content: Component { SettingsView {} }
    onDismissed: vm.settingsViewPresented = false
    onDismissAction: commands.focusPromptIfIdle()

    Connections {
        target: sheet.screen as SettingsView
        function onDismiss() { sheet.vm.settingsViewPresented = false }
    }
}
