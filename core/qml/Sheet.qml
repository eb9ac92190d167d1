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
    // A kept screen made ahead, a piece at a time while the window is idle, so that the first
    // opening finds it made.
    property bool preloadsScreen: false

    signal dismissed()
    signal dismissAction()

    readonly property Item screen: (contentItem as SheetBody)?.screen ?? null
    // With both heights the sheet has a grabber: dragged, clicked or pressed with the keyboard it
    // switches between them (Ctrl+Shift+Up and Ctrl+Shift+Down from anywhere in the sheet).
    readonly property bool resizable: detents.indexOf("medium") >= 0 && detents.indexOf("large") >= 0
    readonly property real mediumHeight: parent ? parent.height / 2 : 0
    readonly property real largeHeight: parent ? parent.height - 24 : 0
    // The height while the grabber is dragged; NaN otherwise.
    property real dragHeight: NaN
    property real dragStartHeight: 0
    property real dragStartY: 0

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width : 0, 720)
    height: !isNaN(dragHeight) ? dragHeight : detent === "medium" ? mediumHeight : largeHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    onPresentedChanged: update()
    onContentChanged: update()
    Component.onCompleted: update()
    onAboutToShow: {
        dragHeight = NaN
        detent = detents.length > 0 ? detents[0] : "large"
    }
    onOpened: {
        // A menu that opened the sheet may still hold the keyboard as it closes; Escape and Tab
        // belong to the sheet now.
        forceActiveFocus()
    }
    onClosed: {
        // Closed, the sheet has the height it next opens at, where its screen waits.
        detent = detents.length > 0 ? detents[0] : "large"
        if (presented)
            dismissed()
        dismissAction()
    }

    function setDetent(name: string) {
        if (detents.indexOf(name) >= 0)
            detent = name
    }

    // A drag that ends nearer full height enlarges the sheet, nearer half height reduces it, and
    // one well below half height closes it, as a swipe down does.
    function endDrag() {
        const dropped = dragHeight
        dragHeight = NaN
        if (isNaN(dropped))
            return
        if (dropped < mediumHeight * 0.6)
            close()
        else
            detent = Math.abs(dropped - largeHeight) < Math.abs(dropped - mediumHeight) ? "large" : "medium"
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

    Shortcut {
        sequences: ["Ctrl+Shift+Up"]
        enabled: sheet.resizable && sheet.opened
        onActivated: sheet.setDetent("large")
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Down"]
        enabled: sheet.resizable && sheet.opened
        onActivated: sheet.setDetent("medium")
    }

    // A screen made ahead waits in the window where it shows, unseen and out of reach.
    readonly property SheetWaitingRoom waitingRoom: SheetWaitingRoom {
        parent: sheet.parent ? sheet.parent.parent : null
        x: sheet.x
        y: sheet.parent ? sheet.parent.height - sheet.height + ((sheet.contentItem as SheetBody)?.screenTop ?? 0) : 0
        width: sheet.width
        fullHeight: (sheet.contentItem as SheetBody)?.screenHeight ?? 0
    }

    contentItem: SheetBody {
        waitingRoom: sheet.preloadsScreen && sheet.keepsScreen ? sheet.waitingRoom : null
        resizable: sheet.resizable
        large: sheet.detent === "large"
        content: sheet.content
        shown: sheet.opened || sheet.visible
        keepsScreen: sheet.keepsScreen
        preloads: sheet.preloadsScreen && sheet.keepsScreen
        onToggleRequested: sheet.setDetent(sheet.detent === "large" ? "medium" : "large")
        onDragStarted: function(sceneY) {
            sheet.dragStartHeight = sheet.height
            sheet.dragStartY = sceneY
        }
        onDragMoved: function(sceneY) {
            sheet.dragHeight = Math.max(0, Math.min(sheet.largeHeight, sheet.dragStartHeight + sheet.dragStartY - sceneY))
        }
        onDragEnded: sheet.endDrag()
    }
}
