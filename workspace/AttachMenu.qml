import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// The input bar's "Add" menu, made above its button at the first opening: paste, upload a file,
// choose a template.
ThemedMenu {
    id: menu

    required property PenmoriaVM vm
    required property WorkspaceCommands commands

    x: 0
    y: -height - 6

    MenuEntry {
        objectName: "pasteText"
        text: "Paste Text"
        symbol: "doc.on.clipboard"
        onTriggered: menu.vm.pasteText()
    }
    MenuEntry {
        objectName: "uploadFile"
        text: "Upload File"
        symbol: "square.and.arrow.down"
        onTriggered: menu.commands.presentImporter()
    }
    ThemedMenuSeparator {}
    MenuEntry {
        objectName: "chooseTemplate"
        text: "Choose Template"
        symbol: "text.insert"
        onTriggered: menu.commands.openTemplates()
    }
}
