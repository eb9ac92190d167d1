import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Workspace
import Penmoria.Markdown

// The chat: the empty state while there are no bubbles, else every bubble in a plain column (each
// built, tagged by its index; those far out of sight leave the scene graph), and the progress row while an answer streams in. It scrolls the last
// bubble's bottom into view when the count changes, when a generation ends, and once a second while
// one runs.
Flickable {
    id: list

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property int bubbleCount: view.model.chatBubbles.count
    readonly property alias bubbleRepeater: bubbles
    readonly property alias emptyState: emptyState
    readonly property alias answerProgressRow: progressRow
    readonly property real contentMaxWidth: 860
    property bool scrollPending: false

    contentWidth: width
    contentHeight: content.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: content
        width: Math.min(list.width, list.contentMaxWidth)
        x: (list.width - width) / 2

        EmptyState {
            id: emptyState
            view: list.view
            width: parent.width
            visible: list.bubbleCount === 0
        }

        // A plain column of every bubble; those far out of sight are not drawn.
        CulledColumn {
            id: bubbleList
            objectName: "bubbleList"
            width: parent.width
            padding: 16
            spacing: 16
            visible: list.bubbleCount > 0

            Repeater {
                id: bubbles
                model: list.view.model.chatBubbles
                delegate: BubbleView {
                    required property var model
                    required property int index
                    width: bubbleList.width - 2 * bubbleList.padding
                    bubbleId: model.id
                    row: index
                    isResponse: model.isResponse
                    vm: list.view.model
                    speechManager: list.view.speechManager
                    screen: list.view
                    provider: list.view.chatProvider
                }
            }
        }

        Item {
            id: progressRow
            objectName: "answerProgressRow"
            width: parent.width
            visible: list.view.model.isLoading && streamState.hasResponse
            height: visible ? 44 : 0

            Spinner {
                anchors.centerIn: parent
                color: Colors.secondaryLabel
                running: progressRow.visible
            }
        }
    }

    StreamState {
        id: streamState
        provider: list.view.chatProvider
    }

    Connections {
        target: list.view.model.chatBubbles
        function onCountChanged() { list.scrollToBottom() }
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
        const row = bubbles.itemAt(bubbleCount - 1)
        if (!row)
            return
        const rowBottom = content.y + bubbleList.y + row.y + row.height
        const visibleHeight = height - bottomMargin
        const target = Math.max(-topMargin, Math.min(rowBottom - visibleHeight, contentHeight + bottomMargin - height))
        scrollAnimation.stop()
        scrollAnimation.to = Math.max(-topMargin, target)
        scrollAnimation.start()
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.InOutQuad
    }
}
