import QtQuick
import QtQuick.Controls
import Penmoria.Core

// A sheet: a modal panel over the window, half its height at the medium detent, all of it at the
// large one. It is shown while `presented` is true and its screen exists; closing it by a button of
// the screen, Escape or a click outside writes false back through dismissed() and then runs the
// on-dismiss action. Its screen is made when the sheet first opens.
Popup {
    id: sheet

    required property bool presented
    // The screen inside; a sheet without one does not open.
    property Component content: null
    // "medium" and/or "large"; the first is where the sheet opens.
    property var detents: ["large"]
    property string detent: detents.length > 0 ? detents[0] : "large"
    property color sheetBackground: Colors.systemBackground
    // False: each presentation makes a new screen, and the screen goes when the sheet has closed.
    property bool keepsScreen: true

    signal dismissed()
    signal dismissAction()

    readonly property Item screen: (contentItem as Loader)?.item as Item ?? null

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width : 0, 720)
    height: parent ? (detent === "medium" ? parent.height / 2 : parent.height - 24) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    onPresentedChanged: update()
    onContentChanged: update()
    Component.onCompleted: update()
    onOpened: {
        detent = detents.length > 0 ? detents[0] : "large"
        // A menu that opened the sheet may still hold the keyboard as it closes; Escape and Tab
        // belong to the sheet now.
        forceActiveFocus()
    }
    onClosed: {
        if (presented)
            dismissed()
        dismissAction()
    }

    function update() {
        if (presented && content)
            open()
        else if (!presented && visible)
            close()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 160; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        radius: 14
        color: sheet.sheetBackground
        // Square off the bottom corners.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Loader {
        active: sheet.opened || sheet.visible || (sheet.keepsScreen && item !== null)
        sourceComponent: sheet.content
    }
}
