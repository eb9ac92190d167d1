pragma ComponentBehavior: Bound
import QtQuick

// A circular progress indicator: a ring of dots whose brightness turns.
Item {
    id: spinner

    property color color: "gray"
    property bool running: true
    property real size: 22
    property int phase: 0

    implicitWidth: size
    implicitHeight: size

    Repeater {
        model: 8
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
