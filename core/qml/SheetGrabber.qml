import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// The handle at the top of a sheet that has two heights. Dragging it moves the sheet's top with the
// pointer; a click, Space or Enter switches between half and full height.
AbstractButton {
    id: grabber

    // True when the sheet is at its larger height.
    required property bool large

    // The pointer's vertical position in the window while the handle is dragged.
    signal dragStarted(real sceneY)
    signal dragMoved(real sceneY)
    signal dragEnded()

    readonly property string actionName: large ? "Reduce" : "Enlarge"

    implicitHeight: 20
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: actionName
    ToolTip.text: actionName + (large ? " (Ctrl+Shift+Down)" : " (Ctrl+Shift+Up)")
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: hovered ? 600 : 0
    Keys.onReturnPressed: grabber.clicked()
    Keys.onEnterPressed: grabber.clicked()

    background: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 5
            radius: height / 2
            color: grabber.hovered || dragArea.pressed ? Colors.secondaryLabel : Colors.tertiaryLabel
        }
        Rectangle {
            anchors.centerIn: parent
            width: 56
            height: parent.height - 4
            radius: 6
            color: "transparent"
            border.width: grabber.visualFocus ? 2 : 0
            border.color: Colors.accentBlue
        }
    }

    // Moving more than the drag threshold turns a press into a drag, and the release is no click.
    MouseArea {
        id: dragArea
        anchors.fill: parent
        cursorShape: Qt.SizeVerCursor
        property real pressY: 0
        property bool dragging: false

        onPressed: function(mouse) {
            pressY = mapToItem(null, mouse.x, mouse.y).y
            dragging = false
        }
        onPositionChanged: function(mouse) {
            const y = mapToItem(null, mouse.x, mouse.y).y
            if (!dragging && Math.abs(y - pressY) >= Qt.styleHints.startDragDistance) {
                dragging = true
                grabber.dragStarted(pressY)
            }
            if (dragging)
                grabber.dragMoved(y)
        }
        onReleased: {
            if (dragging)
                grabber.dragEnded()
            else if (containsMouse)
                grabber.clicked()
            dragging = false
        }
        onCanceled: {
            if (dragging)
                grabber.dragEnded()
            dragging = false
        }
    }
}
