import QtQuick
import Penmoria.Core

// The context menu of a history row: "Delete", which asks first.
ThemedMenu {
    id: menu

    signal deleteChosen()

    MenuEntry {
        objectName: "rowDelete"
        text: "Delete"
        symbol: "trash.fill"
        destructive: true
        onTriggered: menu.deleteChosen()
    }
}
