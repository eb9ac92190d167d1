import QtQuick
import Penmoria.Core
import Penmoria.History

// One message of a saved chat: the shared bubble with a fixed text, no progress indicator and no
// "Retry", and the dialogs of its own exporter.
BubbleView {
    id: historyBubble

    required property HistoryChat chat

    readonly property alias bubbleActions: bubbleActions
    readonly property alias exportDialogs: exportDialogs

    showsProgress: false
    contextFirstEntryTinted: true
    themeColor: chat.themeColor
    actions: HistoryBubbleActions {
        id: bubbleActions
        chat: historyBubble.chat
    }

    MessageExportDialogs {
        id: exportDialogs
        exporter: bubbleActions.exporter
    }
}
