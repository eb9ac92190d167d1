import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Workspace

// The chat: the empty state while there are no bubbles, else one bubble per row of the view model's
// list, tagged by its index, and the progress row while an answer streams in. Only the bubbles near
// the viewport are built (delegates are reused as they scroll out), so a long chat costs what a
// screenful does. It scrolls the last bubble's bottom into view when the count changes, when a
// generation ends, and once a second while one runs.
ListView {
    id: list

    required property PenmoriaVM vm
    required property ChatProvider provider
    required property WorkspaceCommands commands
    required property BubbleActions bubbleActions
    readonly property int bubbleCount: vm.chatBubbles.count
    readonly property real contentMaxWidth: 860
    readonly property real inset: 16
    readonly property alias emptyState: empty
    readonly property alias answerProgressRow: progressRow
    property bool scrollPending: false
    readonly property bool scrolling: scrollAnimation.running

    // The bubble at this row, when it is built (those far out of sight are not). Rows are built
    // when the view lays out, before the next frame; this lays out now.
    function bubbleAt(index: int): Item {
        list.forceLayout()
        return list.itemAtIndex(index)
    }

    model: vm.chatBubbles
    spacing: inset
    reuseItems: true
    // No row is current: a current row is kept made however far out of sight, and the list moves a
    // highlight after it with an animation of its own (at 400 px/s), which drew frames between the
    // steps of a scroll for seconds after the first row's estimated place changed.
    currentIndex: -1
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    // The empty state and the answer's progress row (below) go into these.
    header: slots.slot
    footer: slots.slot

    // The row is made from its address when the first bubble comes (a window starts with none), so
    // the bubble's types are not loaded before the first frame. Not a bound inline component: in
    // Qt 6.4 the rows of a bound delegate outlive a cleared chat (about 70 MiB after 1,000 answers).
    property Component row: null
    delegate: row

    function loadRow() {
        if (!row && bubbleCount > 0)
            row = Qt.createComponent("ChatRow.qml")
    }
    Component.onCompleted: loadRow()

    ListSlots { id: slots }

    // The fonts of a chat are loaded while the window idles before the first prompt, as the
    // bubbles draw them (BubbleView), so that the first answer does not load them in its frames.
    AnswerFontWarmUp {
        objectName: "answerFontWarmUp"
        window: list.Window.window
        enabled: list.bubbleCount === 0
        font.family: Fonts.appBody.family
        font.pixelSize: 17
        font.weight: Font.Medium
    }

    Item {
        parent: list.headerItem
        width: list.width
        height: list.bubbleCount === 0 ? empty.implicitHeight : list.inset

        EmptyState {
            id: empty
            commands: list.commands
            width: Math.min(list.width, list.contentMaxWidth)
            x: (list.width - width) / 2
            visible: list.bubbleCount === 0
        }
    }

    Item {
        parent: list.footerItem
        width: list.width
        height: list.inset + progressRow.height

        Item {
            id: progressRow
            objectName: "answerProgressRow"
            y: list.bubbleCount > 0 ? list.inset : 0
            width: parent.width
            visible: list.vm.isLoading && streamState.hasResponse
            height: visible ? 44 : 0

            Spinner {
                anchors.centerIn: parent
                color: Colors.secondaryLabel
                running: progressRow.visible
            }
        }
    }

    // The user's own scrolling wins over an animated one.
    onMovementStarted: scrollAnimation.stop()

    StreamState {
        id: streamState
        provider: list.provider
    }

    Connections {
        target: list.vm.chatBubbles
        function onCountChanged() {
            list.loadRow()
            if (list.bubbleCount === 0)
                releaseTimer.restart()
            else
                memoryRelease.cancel()
            list.scrollToBottom()
        }
    }

    // A cleared chat's rows go to the pool of reusable rows when the list lays out, and the pool
    // is emptied only by later layouts, which an empty list no longer does: empty it, then give
    // the memory back.
    Timer {
        id: releaseTimer
        interval: 50
        onTriggered: {
            if (list.bubbleCount > 0)
                return
            list.forceLayout()
            list.reuseItems = false
            list.reuseItems = true
            memoryRelease.release()
        }
    }

    MemoryRelease {
        id: memoryRelease
        objectName: "chatMemoryRelease"
    }

    // Positions are known once the frame's layout has run, so the scroll waits for it.
    function scrollToBottom() {
        scrollPending = true
        if (list.Window.window)
            list.Window.window.update()
    }

    Connections {
        target: list.Window.window
        enabled: list.scrollPending
        function onAfterAnimating() {
            list.scrollPending = false
            list.scrollToLastRow()
        }
    }

    function scrollToLastRow() {
        const last = bubbleCount - 1
        if (last < 0)
            return
        const from = contentY
        scrollAnimation.stop()
        // Builds the last row (it may be far out of sight) and lets the list place it; rows
        // between are not built. Far away, the list jumps there; near, it animates.
        positionViewAtIndex(last, ListView.End)
        const target = lastRowTarget()
        if (isNaN(target))
            return
        if (Math.abs(target - from) > height) {
            contentY = target
            return
        }
        contentY = from
        scrollAnimation.to = target
        scrollAnimation.start()
    }

    // The contentY that puts the last row's bottom at the bottom of the visible area.
    function lastRowTarget(): real {
        const row = itemAtIndex(bubbleCount - 1)
        if (!row)
            return NaN
        return Math.max(originY - topMargin, row.y + row.height - (height - bottomMargin))
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.InOutQuad
        // A finished answer's last blocks may be laid out after the scroll began: follow them
        // once more, unless the user has moved the list meanwhile.
        onFinished: {
            if (list.vm.isLoading || list.moving || Math.abs(list.contentY - to) > 0.5)
                return
            const target = list.lastRowTarget()
            if (!isNaN(target) && Math.abs(target - to) > 0.5) {
                to = target
                start()
            }
        }
    }
}
