import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// An icon-only button of the input bar; its title names it for assistive technology.
ToolButton {
    id: button

    required property string title
    required property string symbol
    property color symbolColor: Colors.secondaryLabel

    Accessible.name: title
    ToolTip.text: title
    ToolTip.visible: hovered
    ToolTip.delay: 600
    focusPolicy: Qt.NoFocus
    implicitWidth: 34
    implicitHeight: 34
    padding: 0

    background: Rectangle {
        radius: 8
        color: button.hovered ? Colors.tertiarySystemBackground : "transparent"
    }
    contentItem: SymbolImage {
        name: button.symbol
        color: button.symbolColor
    }
}
