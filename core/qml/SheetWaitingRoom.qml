import QtQuick
import Penmoria.Core

// Where a sheet's screen made ahead waits while the sheet is closed: in the window, at the place and
// size the screen has when the sheet opens, so that its rows are laid out, its items' nodes made and
// its text drawn before the first opening rather than in that opening's frame. It grows a row's
// height each frame, is drawn once at an opacity no one can see, and is then hidden. Disabled, it
// takes neither the mouse nor the keyboard.
Item {
    id: room

    // The screen's height inside the open sheet.
    required property real fullHeight
    // The screen waiting here; null while the sheet shows it.
    property Item guest: null
    // The guest has been drawn once at its full height: from then on it waits hidden.
    property bool drawn: false
    property real grown: 0
    property int framesAtFullHeight: 0
    readonly property real step: 120

    enabled: false
    opacity: 0.01
    visible: guest !== null && !drawn
    height: Math.min(grown, fullHeight)

    function admit(screen: Item) {
        guest = screen
        screen.parent = room
        fit()
    }

    function release() {
        guest = null
    }

    function fit() {
        if (!guest)
            return
        guest.width = width
        guest.height = height
    }

    onWidthChanged: fit()
    onHeightChanged: fit()

    // Steps are taken only while the user leaves the window alone: a key or a click pauses them.
    InputIdleWatch {
        id: idleWatch
        window: room.Window.window
        onIdleChanged: if (idle && room.visible) room.Window.window.requestUpdate()
    }
    readonly property bool stepping: visible && idleWatch.idle

    // A piece a frame: a row's height more, laid out in the next frame; two frames at full height
    // make sure the last rows have been drawn before the room hides.
    Connections {
        target: room.stepping ? room.Window.window : null
        function onAfterAnimating() {
            if (room.grown < room.fullHeight) {
                room.grown += room.step
            } else if (room.framesAtFullHeight < 2) {
                ++room.framesAtFullHeight
                room.Window.window.requestUpdate()
            } else {
                room.drawn = true
            }
        }
    }
}
