import QtQuick
import Penmoria.Core

// A plain background with a soft band of the accent colour fading down from the top edge; the band
// is stronger in the dark appearance. It takes no input.
Rectangle {
    id: header

    required property color background
    required property color accent
    required property real bandHeight

    color: background

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: header.bandHeight
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(header.accent, Colors.dark ? 0.28 : 0.18) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
