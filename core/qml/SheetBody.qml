import QtQuick
import Penmoria.Core

// The inside of a sheet: a grabber on top when the sheet has two heights, and the screen below it,
// made while the sheet shows (and kept afterwards when asked).
Item {
    id: body

    required property bool resizable
    required property bool large
    required property Component content
    // The sheet is open or opening.
    required property bool shown
    required property bool keepsScreen
    // Make the screen before the sheet first shows, while the window is idle.
    required property bool preloads
    // Where a screen made ahead waits, laid out and drawn unseen, while the sheet is closed.
    required property SheetWaitingRoom waitingRoom

    readonly property Item screen: loader.item as Item
    // Where the screen sits in the body.
    readonly property real screenTop: loader.y
    readonly property real screenHeight: loader.height
    readonly property bool waiting: preloads && !shown && waitingRoom !== null && screen !== null

    onWaitingChanged: {
        const item = screen
        if (!item)
            return
        if (waiting) {
            waitingRoom.admit(item)
        } else {
            waitingRoom.release()
            item.parent = loader
            item.width = loader.width
            item.height = loader.height
        }
    }

    signal toggleRequested()
    signal dragStarted(real sceneY)
    signal dragMoved(real sceneY)
    signal dragEnded()

    // First in the sheet's Tab order, above the screen so that the screen never covers it.
    SheetGrabber {
        id: grabber
        objectName: "sheetGrabber"
        visible: body.resizable
        enabled: visible
        width: body.width
        height: visible ? implicitHeight : 0
        large: body.large
        onClicked: body.toggleRequested()
        onDragStarted: function(sceneY) { body.dragStarted(sceneY) }
        onDragMoved: function(sceneY) { body.dragMoved(sceneY) }
        onDragEnded: body.dragEnded()
    }
    Loader {
        id: loader
        anchors.top: grabber.bottom
        anchors.left: body.left
        anchors.right: body.right
        anchors.bottom: body.bottom
        active: body.shown || body.preloads || (body.keepsScreen && loader.item !== null)
        // A screen still being made ahead when the sheet shows is finished at once.
        asynchronous: body.preloads && !body.shown
        sourceComponent: body.content
    }
}
