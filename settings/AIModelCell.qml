import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// One card of the model picker: the provider's logo, the info button and the model's name, drawn
// in the accent colour when it is the chosen model. A click on the card chooses it; the info button
// only shows the model's description.
AbstractButton {
    id: cell

    required property string type
    required property string name
    required property string details
    required property string logo
    required property bool selected

    readonly property alias infoButton: infoButton
    readonly property alias infoAlert: infoAlert

    focusPolicy: Qt.StrongFocus
    implicitHeight: 104
    padding: 10
    Accessible.name: name
    Accessible.role: Accessible.Button
    Accessible.checked: selected

    background: Rectangle {
        radius: 10
        color: Colors.secondarySystemGroupedBackground
        border.width: 2
        border.color: cell.selected ? Colors.accentBlue
                                    : cell.visualFocus ? Colors.secondaryLabel
                                                       : Qt.alpha(Colors.placeholderText, 0.2)
        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 8
            color: Colors.accentBlue
            opacity: cell.selected ? 0.2 : 0
        }
    }

    contentItem: ColumnLayout {
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            AssetImage {
                Layout.preferredHeight: 30
                Layout.preferredWidth: 30
                name: cell.logo
                tint: cell.selected ? Colors.accentBlue : Colors.label
            }
            Item { Layout.fillWidth: true }
        }
        Item { Layout.fillHeight: true }
        Label {
            Layout.fillWidth: true
            text: cell.name
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(Fonts.appBody.pixelSize * 0.85)
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.Bold
            color: cell.selected ? Colors.accentBlue : Colors.label
        }
    }

    // Over the card's corner rather than inside its content, so the card's click never takes it.
    ToolButton {
        id: infoButton
        objectName: "infoButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        Accessible.name: "Info " + cell.name
        implicitWidth: 36
        implicitHeight: 36
        background: null
        onClicked: infoAlert.open()
        contentItem: SymbolImage {
            name: "info.circle.fill"
            imageScale: "large"
            color: cell.selected ? Colors.accentBlue : Colors.secondaryLabel
            opacity: 0.5
        }
    }

    InfoAlert {
        id: infoAlert
        objectName: "modelInfoAlert"
        title: cell.name
        message: cell.details
    }
}
