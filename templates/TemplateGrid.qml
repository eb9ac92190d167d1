import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Templates

// The picker's grid: header rows and rows of tiles from the picker model, in adaptive columns of at
// least 150 points, 12 apart. Only rows near the viewport are built, and a row keeps its tiles when
// the model changes what they show.
//
// The keyboard moves a current tile through the whole grid with the arrow keys, Home and End,
// scrolling to it; Enter or Space opens it. Tab enters the grid, then the current tile's info
// button, then leaves.
ListView {
    id: grid

    required property TemplatePickerModel picker
    // The tile the keyboard is on; -1 before the grid has tiles.
    property int currentTile: -1

    signal templateChosen(int tile)
    signal infoRequested(string name, string prompt)
    // Up from the first row of tiles.
    signal leftAtTop()

    readonly property real gap: 12
    readonly property real tileHeight: 110
    // The columns that fit the width, 0 until the grid has one: the picker builds its rows once it
    // knows them, not first at one column and again when the grid is laid out.
    readonly property int fittingColumns: width > 0 ? Math.max(1, Math.floor((width + gap) / (150 + gap))) : 0
    readonly property int columns: picker.columns
    readonly property real tileWidth: columns > 0 ? (width - (columns - 1) * gap) / columns : 0

    function moveTo(tile: int) {
        currentTile = tile
        const row = picker.rowOfTile(tile)
        if (row < 0)
            return
        const belowHeader = picker.isHeaderRow(row - 1)
        // Rows far away are placed by an estimate of the heights above them; the second pass
        // places them by the rows then built.
        for (let pass = 0; pass < 2; ++pass) {
            // The section's header comes into view with its first row.
            if (row === 1)
                positionViewAtBeginning()
            else if (belowHeader)
                positionViewAtIndex(row - 1, ListView.Contain)
            positionViewAtIndex(row, ListView.Contain)
        }
    }

    // A tile opened by the mouse becomes the keyboard's tile too.
    function choose(tile: int) {
        currentTile = tile
        templateChosen(tile)
    }

    function move(how: int) {
        const tile = picker.movedTile(currentTile, how)
        if (tile < 0)
            leftAtTop()
        else
            moveTo(tile)
    }

    clip: true
    model: picker
    spacing: gap
    reuseItems: true
    cacheBuffer: 200
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    activeFocusOnTab: true
    ScrollBar.vertical: ScrollBar {}

    onFittingColumnsChanged: picker.columns = fittingColumns
    Component.onCompleted: picker.columns = fittingColumns
    onActiveFocusChanged: if (activeFocus && (currentTile < 0 || currentTile >= picker.tileCount)) moveTo(picker.movedTile(-1, TemplatePickerModel.First))

    Connections {
        target: grid.picker
        // A new search starts at its first result; a change of the store keeps the place when it can.
        function onSearchTextChanged() { grid.currentTile = grid.picker.tileCount > 0 ? 0 : -1 }
        function onRowsRebuilt() { grid.currentTile = Math.min(grid.currentTile, grid.picker.tileCount - 1) }
    }

    Keys.onPressed: function(event) {
        const moves = {
            [Qt.Key_Left]: TemplatePickerModel.Left, [Qt.Key_Right]: TemplatePickerModel.Right,
            [Qt.Key_Up]: TemplatePickerModel.Up, [Qt.Key_Down]: TemplatePickerModel.Down,
            [Qt.Key_Home]: TemplatePickerModel.First, [Qt.Key_End]: TemplatePickerModel.Last,
        }
        if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
            return
        if (moves[event.key] !== undefined) {
            // From the info button the keyboard comes back to the tiles.
            const focused = grid.Window.activeFocusItem
            if (focused && focused !== grid) {
                focused.focus = false
                grid.forceActiveFocus()
            }
            grid.move(moves[event.key])
            event.accepted = true
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                   && grid.currentTile >= 0) {
            grid.templateChosen(grid.currentTile)
            event.accepted = true
        }
    }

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
            spacing: row.view ? row.view.gap : 0
            // One cell per column whatever the row shows: a row whose tiles change keeps its cells
            // and rebinds them, and the cells past its last tile are hidden.
            Repeater {
                model: row.view ? row.view.columns : 0
                TemplateCellView {}
                onItemAdded: function(index, item) {
                    const cell = item as TemplateCellView
                    const view = row.view
                    cell.entry = Qt.binding(() => row.isHeader ? undefined : row.tiles[index])
                    cell.width = Qt.binding(() => view.tileWidth)
                    cell.height = Qt.binding(() => view.tileHeight)
                    cell.current = Qt.binding(() => view.currentTile === cell.tile)
                    cell.keyboardCurrent = Qt.binding(() => cell.current && view.activeFocus)
                    cell.chosen.connect(view.choose)
                    cell.infoRequested.connect((name, prompt) => {
                        view.currentTile = cell.tile
                        view.infoRequested(name, prompt)
                    })
                }
            }
        }
    }
}
