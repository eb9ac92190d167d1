pragma ComponentBehavior: Bound
import QtQuick

// A circular progress indicator: a ring of dots whose brightness turns.
Item {
    id: spinner

    property color color: "gray"
    property bool running: true
    property real size: 22
    property int phase: 0
    // Whether the dots are made with the spinner while it is hidden; if not, they are made when it
    // is first shown, and kept: a spinner that is never shown (a message bubble's, once it has
    // text) then costs one item instead of ten.
    property bool madeHidden: true
    property bool shown: madeHidden || visible

    implicitWidth: size
    implicitHeight: size
    onVisibleChanged: if (visible) shown = true

    Repeater {
        model: spinner.shown ? 8 : 0
        Rectangle {
            required property int index
            readonly property real angle: index * Math.PI / 4
            width: spinner.size * 0.2
            height: width
            radius: width / 2
            x: spinner.size / 2 + Math.cos(angle) * (spinner.size / 2 - width / 2) - width / 2
            y: spinner.size / 2 + Math.sin(angle) * (spinner.size / 2 - width / 2) - width / 2
            color: spinner.color
            opacity: 0.2 + 0.8 * (((index - spinner.phase + 8) % 8) / 7)
        }
    }

    Timer {
        interval: 100
        repeat: true
        running: spinner.running && spinner.visible
        onTriggered: spinner.phase = (spinner.phase + 1) % 8
    }
}
