import QtQuick
import Penmoria.Core

// One row of the chat list. Made from its address when the first bubble is shown, so that a
// window that starts with no bubble loads none of the bubble's types.
BubbleView {
    id: bubble
    required property var model
    required property int index
    readonly property ChatList list: ListView.view as ChatList

    width: list ? Math.min(list.width, list.contentMaxWidth) - 2 * list.inset : 0
    x: list ? (list.width - width) / 2 : 0
    bubbleId: model.id
    isResponse: model.isResponse
    actions: list ? list.bubbleActions : null
    themeColor: list ? list.vm.themeColor : "transparent"
    sourceModel: list ? list.vm.chatBubbles : null
    sourceRow: index
    streaming: list !== null && bubble.isResponse && list.vm.isLoading && index === list.bubbleCount - 1

    // Blocks rebuilt ahead of their frame: the list places the row now too, so that the frame
    // itself changes nothing (a change in a frame's polish costs one more frame after it).
    Connections {
        target: bubble.markdown
        function onLaidOutAhead() {
            if (bubble.list)
                bubble.list.forceLayout()
        }
    }

    // A row scrolled out of sight is kept for another: nothing of this one may stay open.
    // Its new bubble's font, width and text come one after another when it is reused: its blocks
    // are laid out once, for all of them.
    ListView.onPooled: {
        bubble.closePopups()
        bubble.markdown.holdLayout()
    }
    // The list places the row by the height it has when made or reused: a height still waiting
    // for the next frame's layout made it fill the view with far too many rows.
    Component.onCompleted: bubble.layOutWithNeighbours()
    ListView.onReused: bubble.layOutWithNeighbours()

    // The rows made next, on either side, get their blocks built off the GUI thread meanwhile, so
    // that showing them parses nothing, and those not made yet get them laid out between frames,
    // so that the step of the scroll that makes them lays nothing out; the answer still streaming
    // in is left alone.
    function layOutWithNeighbours() {
        for (let step = 1; step <= 3; ++step) {
            for (const row of [index - step, index + step]) {
                if (!list || row < 0 || row >= list.bubbleCount || (list.vm.isLoading && row === list.bubbleCount - 1))
                    continue
                if (list.itemAtIndex(row))
                    bubble.prepareRow(row)
                else
                    bubble.prepareLayout(row, list.vm.chatBubbles.isResponseAt(row))
            }
        }
        bubble.layOutNow()
    }
}
