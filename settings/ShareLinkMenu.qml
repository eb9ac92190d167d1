import QtQuick
import Penmoria.Core
import Penmoria.Settings

// "Share Penmoria": the store page's address onto the clipboard or into a new e-mail.
ThemedMenu {
    id: menu

    required property SettingsVM model

    MenuEntry {
        objectName: "shareCopy"
        text: "Copy"
        symbol: "doc.on.doc"
        onTriggered: menu.model.copyShareLink()
    }
    MenuEntry {
        objectName: "shareMail"
        text: "E-mail"
        symbol: "envelope"
        onTriggered: menu.model.mailShareLink()
    }
}
