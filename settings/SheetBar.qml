import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// The bar of a side screen: "Close" at the leading edge, the inline title in the middle (opening
// the title menu when the screen has one) and an optional button at the trailing edge.
ToolBar {
    id: bar

    required property string title
    // The menu behind the title, or none.
    property Menu titleMenu: null
    // The button at the trailing edge, or none.
    property Item trailing: null
    readonly property Item trailingItem: trailing

    readonly property alias closeButton: closeButton
    readonly property alias titleButton: titleButton

    signal closeClicked()

    implicitHeight: 52
    background: Rectangle { color: "transparent" }

    CloseButton {
        id: closeButton
        objectName: "closeButton"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        onClicked: bar.closeClicked()
    }

    ToolButton {
        id: titleButton
        objectName: "titleButton"
        anchors.centerIn: parent
        enabled: bar.titleMenu !== null
        focusPolicy: bar.titleMenu !== null ? Qt.StrongFocus : Qt.NoFocus
        Accessible.name: bar.title
        onClicked: {
            if (bar.titleMenu)
                bar.titleMenu.popup(titleButton, 0, titleButton.height)
        }
        background: Rectangle {
            radius: 8
            color: bar.titleMenu && (titleButton.hovered || titleButton.visualFocus)
                   ? Colors.secondarySystemBackground : "transparent"
        }
        contentItem: RowLayout {
            spacing: 4
            Label {
                text: bar.title
                font.pixelSize: Fonts.appBody.pixelSize
                font.weight: Font.DemiBold
                color: Colors.label
            }
            SymbolImage {
                visible: bar.titleMenu !== null
                name: "chevron.down"
                imageScale: "small"
                color: Colors.secondaryLabel
            }
        }
    }

    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: bar.trailing ? bar.trailing.width : 0
        height: bar.trailing ? bar.trailing.height : 0
    }
    onTrailingChanged: if (trailing) trailing.parent = trailingSlot
}
