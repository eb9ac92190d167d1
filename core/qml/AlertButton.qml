import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

AbstractButton {
    id: button

    property bool destructive: false
    property bool emphasized: false

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitHeight: 44
    // Reached with Tab, pressed with Space, Return or Enter.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    contentItem: Label {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Fonts.appBody.pixelSize
        font.weight: button.emphasized ? Font.DemiBold : Font.Normal
        color: button.destructive ? Colors.red : Colors.accentBlue
    }
    background: Rectangle {
        color: button.hovered ? Colors.tertiarySystemBackground : "transparent"
        Rectangle {
            width: parent.width
            height: 1
            color: Colors.separator
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            visible: button.visualFocus
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: Colors.accentBlue
        }
    }
}
