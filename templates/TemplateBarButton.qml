import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Templates

// A button of the template screens' bars: the shared toolbar label in the given colour, reached
// with Tab and pressed with Space or Enter. Disabled, it is skipped by the keyboard.
ToolButton {
    id: button

    required property string title
    required property string symbol
    property color labelColor: Colors.accentBlue

    Accessible.name: title
    ToolTip.text: title
    ToolTip.visible: hovered
    ToolTip.delay: 600
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: 8
        color: button.hovered || button.visualFocus ? Colors.secondarySystemBackground : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Colors.accentBlue
    }
    contentItem: Item {
        AppToolbarButton {
            anchors.centerIn: parent
            height: parent.height
            color: button.labelColor
            symbol: button.symbol
            title: button.title
        }
    }
}
