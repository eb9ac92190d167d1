import QtQuick

// A bubble's rounded, bordered background, drawn exactly as one Rectangle of its size would be, but
// in pieces: its two rounded ends, and the straight part between as whole bands above and what is
// left below. The software renderer draws again all of a node whose size changes, so one Rectangle
// under an answer that grows at its end had everything of the bubble in sight drawn again on each
// of its frames; here the bottom end and the last, short piece change, and the bands above only
// once the answer has grown by a band.
Item {
    id: background

    property color color
    property color borderColor
    readonly property int radius: 16
    // As a Rectangle, drawn out to whole pixels.
    readonly property int drawnWidth: Math.ceil(width)
    readonly property int drawnHeight: Math.max(Math.ceil(height), 2 * radius)
    readonly property int straight: drawnHeight - 2 * radius
    readonly property int band: 256

    // A rounded end: a rectangle a little taller than its two corners, cut to the end's own rows
    // (what it shows below its corners is what the straight part shows there).
    Item {
        clip: true
        width: background.drawnWidth
        height: background.radius
        Rectangle {
            width: parent.width
            height: 2 * background.radius + 2
            radius: background.radius
            color: background.color
            border.width: 1
            border.color: background.borderColor
        }
    }
    // The straight part: the border's sides with the fill between, in whole bands and the rest.
    Rectangle {
        y: background.radius
        width: background.drawnWidth
        height: background.straight - background.straight % background.band
        visible: height > 0
        color: background.borderColor
        Rectangle {
            x: 1
            width: parent.width - 2
            height: parent.height
            color: background.color
        }
    }
    Rectangle {
        y: background.radius + background.straight - background.straight % background.band
        width: background.drawnWidth
        height: background.straight % background.band
        visible: height > 0
        color: background.borderColor
        Rectangle {
            x: 1
            width: parent.width - 2
            height: parent.height
            color: background.color
        }
    }
    Item {
        id: bottomEnd
        clip: true
        y: background.drawnHeight - background.radius
        width: background.drawnWidth
        height: background.radius
        Rectangle {
            y: bottomEnd.height - height
            width: parent.width
            height: 2 * background.radius + 2
            radius: background.radius
            color: background.color
            border.width: 1
            border.color: background.borderColor
        }
    }
}
