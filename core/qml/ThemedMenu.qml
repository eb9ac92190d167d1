import QtQuick
import QtQuick.Controls
import Penmoria.Core

// A menu drawn in the workspace's look: a rounded panel with a hairline border.
Menu {
    id: menu

    // The entry that opens this menu as a submenu.
    property string symbol
    property bool entryShown: true

    padding: 6
    implicitWidth: 260
    delegate: MenuEntry {}

    // Entries shown or hidden while the menu was closed are laid out before it opens.
    onAboutToShow: if (contentItem && contentItem.forceLayout) contentItem.forceLayout()

    background: Rectangle {
        implicitWidth: 260
        radius: 12
        color: Colors.dark ? Colors.secondarySystemBackground : Colors.systemBackground
        border.width: 1
        border.color: Colors.separator
    }
}
