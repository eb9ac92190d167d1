import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// A toolbar button whose label is the shared toolbar label style in the accent colour.
ToolButton {
    id: button

    required property string title
    required property string symbol

    Accessible.name: title
    // Reachable with Tab, but a click leaves the keyboard where it was.
    focusPolicy: Qt.TabFocus
    ToolTip.text: title
    ToolTip.visible: hovered
    ToolTip.delay: 600
    implicitWidth: 40
    implicitHeight: 40

    background: Rectangle {
        radius: 8
        color: button.hovered ? Colors.secondarySystemBackground : "transparent"
    }
    contentItem: Item {
        AppToolbarButton {
            anchors.centerIn: parent
            height: parent.height
            color: Colors.accentBlue
            symbol: button.symbol
            title: button.title
        }
    }
}
