import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// "Close" at the cancellation place of a sheet's bar: the xmark in the toolbar label style, in the
// label colour. No haptic.
ToolButton {
    id: button

    property string title: "Close"
    property string symbol: "xmark"
    property color tint: Colors.label

    Accessible.name: title
    ToolTip.text: title
    ToolTip.visible: hovered
    ToolTip.delay: 600
    implicitWidth: Math.max(40, implicitContentWidth + 16)
    implicitHeight: 40

    background: Rectangle {
        radius: 8
        color: button.hovered || button.visualFocus ? Colors.secondarySystemBackground : "transparent"
    }
    contentItem: AppToolbarButton {
        color: button.tint
        symbol: button.symbol
        title: button.title
    }
}
