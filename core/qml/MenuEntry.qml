import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// A menu entry: a title with a symbol. An entry that is not shown takes no room.
MenuItem {
    id: entry

    // A submenu's entry takes its symbol and visibility from the submenu.
    readonly property ThemedMenuBase themedSubMenu: subMenu as ThemedMenuBase
    property string symbol: themedSubMenu ? themedSubMenu.symbol : ""
    property color tint: Colors.label
    property color symbolColor: tint
    property bool destructive: false
    property bool shown: themedSubMenu ? themedSubMenu.entryShown : true

    // A hidden entry can be neither reached with the keyboard nor triggered.
    visible: shown
    enabled: shown
    focusPolicy: shown ? Qt.StrongFocus : Qt.NoFocus
    height: shown ? implicitHeight : 0
    implicitWidth: 240
    implicitHeight: 36
    leftPadding: 12
    rightPadding: 12

    readonly property color drawnColor: !enabled ? Colors.secondaryLabel : destructive ? Colors.red : tint

    contentItem: RowLayout {
        spacing: 10
        SymbolImage {
            visible: entry.checkable
            opacity: entry.checked ? 1 : 0
            name: "checkmark"
            imageScale: "small"
            color: entry.drawnColor
        }
        Label {
            Layout.fillWidth: true
            text: entry.text
            color: entry.drawnColor
            font.pixelSize: Fonts.appBody.pixelSize - 2
            elide: Text.ElideRight
        }
        SymbolImage {
            visible: entry.symbol !== ""
            name: entry.symbol
            textSize: Fonts.appBody.pixelSize - 2
            color: entry.destructive ? Colors.red : entry.symbolColor
        }
        SymbolImage {
            visible: entry.subMenu !== null
            name: "chevron.right"
            imageScale: "small"
            color: Colors.secondaryLabel
        }
    }
    arrow: null
    indicator: null
    background: Rectangle {
        radius: 6
        color: entry.highlighted ? Colors.tertiarySystemBackground : "transparent"
        border.width: 0
    }
}
