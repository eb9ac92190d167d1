import QtQuick
import Penmoria.Core

// A menu drawn in the workspace's look: a rounded panel with a hairline border.
ThemedMenuBase {
    id: menu

    padding: 6
    implicitWidth: 260
    delegate: MenuEntry {}

    // Entries shown or hidden while the menu was closed are laid out before it opens.
    onAboutToShow: {
        const list = contentItem as ListView
        if (list)
            list.forceLayout()
    }

    background: Rectangle {
        implicitWidth: 260
        radius: 12
        color: Colors.dark ? Colors.secondarySystemBackground : Colors.systemBackground
        border.width: 1
        border.color: Colors.separator
    }
}
