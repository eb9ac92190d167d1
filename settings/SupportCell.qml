import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// One row of the support screen: its symbol, its title and a chevron, on a rounded card. The whole
// card is the button.
AbstractButton {
    id: cell

    required property string image

    focusPolicy: Qt.StrongFocus
    // Return and Enter press a focused row, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.name: text
    Accessible.role: Accessible.Button
    implicitHeight: 52
    padding: 16
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        radius: 10
        color: cell.hovered && cell.enabled ? Colors.tertiarySystemGroupedBackground : Colors.secondarySystemGroupedBackground
        border.width: cell.visualFocus ? 2 : 0
        border.color: Colors.accentBlue
    }
    contentItem: RowLayout {
        spacing: 10
        SymbolImage {
            Layout.preferredWidth: 28
            name: cell.image
            imageScale: "large"
            color: Colors.accentBlue
        }
        Label {
            Layout.fillWidth: true
            text: cell.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.label
            elide: Text.ElideRight
        }
        SymbolImage {
            name: "chevron.right"
            color: Colors.placeholderText
        }
    }
}
