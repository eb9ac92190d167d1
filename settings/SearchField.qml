import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// The search field under a side screen's bar, always shown, with the prompt "Search".
TextField {
    id: field

    placeholderText: "Search"
    leftPadding: 34
    font.pixelSize: Fonts.appBody.pixelSize
    color: Colors.label
    placeholderTextColor: Colors.placeholderText
    selectByMouse: true

    background: Rectangle {
        radius: 10
        color: Colors.dark ? Colors.tertiarySystemGroupedBackground : Colors.secondarySystemGroupedBackground
        border.width: field.activeFocus ? 2 : 0
        border.color: Colors.accentBlue
        SymbolImage {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            color: Colors.secondaryLabel
        }
    }
}
