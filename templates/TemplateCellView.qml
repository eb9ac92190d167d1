import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Templates

// One tile of the picker: the template's symbol, an info button and its title. A click opens the
// template (the grid gives it the keyboard's Enter); the info button shows its prompt instead.
AbstractButton {
    id: cell

    // The tile as the picker model gives it (tile, name, prompt, symbol, title); none hides the cell,
    // so that a row of the grid keeps its cells when what they show changes.
    property var entry
    readonly property string name: entry ? entry.name : ""
    readonly property string prompt: entry ? entry.prompt : ""
    readonly property string symbol: entry ? entry.symbol : ""
    // The prompt when the template has no name of its own, else the name.
    readonly property string tileTitle: entry ? entry.title : ""
    // The tile's number in the picker model.
    readonly property int tile: entry ? entry.tile : -1
    // The grid's current tile; its info button is the one that Tab reaches.
    property bool current: false
    // Current while the grid has the keyboard: drawn with the focus ring.
    property bool keyboardCurrent: false

    signal chosen(int tile)
    signal infoRequested(string name, string prompt)

    readonly property alias infoButton: infoButton

    visible: entry !== undefined && entry !== null
    enabled: visible
    implicitHeight: 110
    // The grid holds the keyboard and moves through the tiles itself.
    focusPolicy: Qt.NoFocus
    padding: 10
    Accessible.name: tileTitle
    onClicked: cell.chosen(cell.tile)

    background: Rectangle {
        radius: 10
        color: cell.down ? Colors.tertiarySystemGroupedBackground : Colors.secondarySystemGroupedBackground
        border.width: 2
        border.color: cell.keyboardCurrent ? Colors.accentBlue
                                       : Qt.rgba(Colors.placeholderText.r, Colors.placeholderText.g,
                                                 Colors.placeholderText.b, Colors.placeholderText.a * 0.2)
    }

    // Anchored rather than laid out: a grid row makes a tile per column, so each part counts.
    SymbolImage {
        x: cell.padding
        y: cell.padding
        height: infoButton.height
        name: cell.symbol
        imageScale: "large"
        color: Colors.accentBlue
    }
    AbstractButton {
        id: infoButton
        objectName: "infoButton"
        x: cell.width - cell.padding - width
        y: cell.padding
        focusPolicy: cell.current ? Qt.StrongFocus : Qt.NoFocus
        Accessible.name: cell.name + " Prompt"
        // Leaving it gives the grid's keyboard back to the tiles next time.
        onActiveFocusChanged: if (!activeFocus) focus = false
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
            visible: infoButton.visualFocus
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Colors.accentBlue
        }
    }
    Text {
        objectName: "tileTitle"
        x: cell.padding
        y: cell.height - cell.padding - height
        width: cell.width - 2 * cell.padding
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
