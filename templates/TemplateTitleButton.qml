import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// The title of a template screen as a button that opens its title menu; the entries are its children.
ToolButton {
    id: button

    required property string title
    readonly property alias menu: menu
    default property alias entries: menu.contentData

    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    onClicked: menu.open()
    Keys.onReturnPressed: menu.open()
    Keys.onEnterPressed: menu.open()

    contentItem: RowLayout {
        spacing: 4
        Label {
            objectName: "screenTitle"
            text: button.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.maximumWidth: 420
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.DemiBold
            color: Colors.label
        }
        SymbolImage {
            name: "chevron.down"
            imageScale: "small"
            color: Colors.secondaryLabel
        }
    }
    background: Rectangle {
        radius: 8
        color: button.hovered || button.visualFocus ? Colors.secondarySystemBackground : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Colors.accentBlue
    }

    ThemedMenu {
        id: menu
        y: button.height
    }
}
