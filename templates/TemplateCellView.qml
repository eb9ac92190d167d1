import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// One tile of the picker: the template's symbol, an info button and its title. A click or Enter
// opens the template; the info button shows its prompt instead.
AbstractButton {
    id: cell

    required property string name
    required property string prompt
    required property string symbol
    // The prompt when the template has no name of its own, else the name.
    required property string tileTitle

    // The tile's number in the picker model.
    property int tile: -1

    signal chosen(int tile)
    signal infoRequested(string name, string prompt)

    readonly property alias infoButton: infoButton

    implicitHeight: 110
    focusPolicy: Qt.StrongFocus
    padding: 10
    Accessible.name: tileTitle
    onClicked: cell.chosen(cell.tile)
    Keys.onReturnPressed: cell.chosen(cell.tile)
    Keys.onEnterPressed: cell.chosen(cell.tile)

    background: Rectangle {
        radius: 10
        color: cell.down ? Colors.tertiarySystemGroupedBackground : Colors.secondarySystemGroupedBackground
        border.width: 2
        border.color: cell.visualFocus ? Colors.accentBlue
                                       : Qt.rgba(Colors.placeholderText.r, Colors.placeholderText.g,
                                                 Colors.placeholderText.b, Colors.placeholderText.a * 0.2)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: cell.padding
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            SymbolImage {
                name: cell.symbol
                imageScale: "large"
                weight: Font.Medium
                color: Colors.accentBlue
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: infoButton
                objectName: "infoButton"
                focusPolicy: Qt.StrongFocus
                Accessible.name: cell.name + " Prompt"
                onClicked: cell.infoRequested(cell.name, cell.prompt)
                Keys.onReturnPressed: cell.infoRequested(cell.name, cell.prompt)
                Keys.onEnterPressed: cell.infoRequested(cell.name, cell.prompt)
                contentItem: SymbolImage {
                    name: "info.circle.fill"
                    imageScale: "large"
                    color: Colors.secondaryLabel
                    opacity: 0.5
                }
                background: Rectangle {
                    radius: width / 2
                    color: "transparent"
                    border.width: infoButton.visualFocus ? 2 : 0
                    border.color: Colors.accentBlue
                }
            }
        }
        Item { Layout.fillHeight: true }
        Label {
            objectName: "tileTitle"
            Layout.fillWidth: true
            text: cell.tileTitle
            textFormat: Text.PlainText
            font.weight: Font.Bold
            color: Colors.label
            maximumLineCount: 1
            elide: Text.ElideRight
            // A title too wide at full size shrinks to 0.85 of it before it is cut: one measure
            // instead of the search that fitting the size would run for every long title.
            font.pixelSize: titleMetrics.advanceWidth > width ? Math.round(Fonts.appBody.pixelSize * 0.85)
                                                             : Fonts.appBody.pixelSize
            TextMetrics {
                id: titleMetrics
                font.pixelSize: Fonts.appBody.pixelSize
                font.weight: Font.Bold
                text: cell.tileTitle
            }
        }
    }
}
