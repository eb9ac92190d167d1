import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Templates

// The picker's grid: header rows and rows of tiles from the picker model, in adaptive columns of at
// least 150 points, 12 apart. Only rows near the viewport are built.
ListView {
    id: grid

    required property TemplatePickerModel picker

    signal templateChosen(int tile)
    signal infoRequested(string name, string prompt)

    readonly property real gap: 12
    readonly property real tileHeight: 110
    readonly property int columns: Math.max(1, Math.floor((width + gap) / (150 + gap)))
    readonly property real tileWidth: (width - (columns - 1) * gap) / columns

    clip: true
    model: picker
    spacing: gap
    reuseItems: true
    cacheBuffer: 200
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    onColumnsChanged: picker.columns = columns
    Component.onCompleted: picker.columns = columns

    delegate: Item {
        id: row
        required property bool isHeader
        required property string header
        required property int headerTopInset
        required property var tiles
        readonly property TemplateGrid view: ListView.view as TemplateGrid

        width: view ? view.width : 0
        height: isHeader ? headerLabel.implicitHeight + headerTopInset : (view ? view.tileHeight : 0)

        Label {
            id: headerLabel
            objectName: "sectionHeader"
            visible: row.isHeader
            y: row.headerTopInset
            width: parent.width
            text: row.header
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.Bold
            color: Colors.label
        }
        Row {
            visible: !row.isHeader
            spacing: row.view ? row.view.gap : 0
            Repeater {
                model: row.isHeader ? [] : row.tiles
                TemplateCellView {
                    required property var modelData
                    tile: modelData.tile
                    name: modelData.name
                    prompt: modelData.prompt
                    symbol: modelData.symbol
                    tileTitle: modelData.title
                }
                onItemAdded: function(index, item) {
                    const cell = item as TemplateCellView
                    cell.width = Qt.binding(() => row.view ? row.view.tileWidth : 0)
                    cell.height = Qt.binding(() => row.view ? row.view.tileHeight : 0)
                    cell.chosen.connect(row.view.templateChosen)
                    cell.infoRequested.connect(row.view.infoRequested)
                }
            }
        }
    }
}
