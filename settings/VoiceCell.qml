import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// One voice: its name, and a checkmark when it is the voice that speaks. The whole row is the button.
AbstractButton {
    id: cell

    required property string identifier
    required property bool current

    focusPolicy: Qt.StrongFocus
    // Return and Enter press a focused row, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.name: text
    Accessible.role: Accessible.Button
    Accessible.checked: current
    implicitHeight: 44
    leftPadding: 16
    rightPadding: 16

    background: Rectangle {
        color: cell.hovered || cell.visualFocus ? Colors.tertiarySystemGroupedBackground : Colors.secondarySystemGroupedBackground
        border.width: cell.visualFocus ? 2 : 0
        border.color: Colors.accentBlue
    }
    contentItem: RowLayout {
        Label {
            Layout.fillWidth: true
            text: cell.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.label
            elide: Text.ElideRight
        }
        SymbolImage {
            objectName: "checkmark"
            visible: cell.current
            name: "checkmark"
            color: Colors.accentBlue
        }
    }
}
