import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.History

// The history screen: a navigation stack whose root lists the saved chats newest first, with the
// search; a chat opens on the stack and the back button or Escape returns. "Delete" on a row asks
// first. The list follows the store while it is open.
FocusScope {
    id: historyView

    signal closeRequested()

    readonly property alias chats: chats
    readonly property alias stack: stack
    readonly property alias deleteAlert: deleteAlert
    readonly property HistoryListPage listPage: stack.depth > 0 ? stack.get(0) as HistoryListPage : null

    // The record chosen by the last "Delete"; kept after the delete, replaced by the next.
    property real chatToDelete: 0
    property bool deleteAlertPresented: false

    function confirmDelete(primaryKey: real) {
        chatToDelete = primaryKey
        deleteAlertPresented = true
    }

    function openChat(row: int) {
        const chat = chats.chatAt(row)
        if (!chat)
            return
        const page = stack.push(detailComponent, {chat: chat}) as HistoryDetailView
        if (page)
            page.backRequested.connect(() => stack.pop())
    }

    // Escape goes back a screen before it closes the sheet.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && stack.depth > 1
    Keys.onEscapePressed: event => {
        if (stack.depth > 1)
            stack.pop()
        else
            event.accepted = false
    }

    HistoryListModel {
        id: chats
    }

    StackView {
        id: stack
        anchors.fill: parent
        focus: true
        initialItem: HistoryListPage {
            chats: historyView.chats
            onCloseRequested: historyView.closeRequested()
            onOpenRequested: row => historyView.openChat(row)
            onDeleteRequested: primaryKey => historyView.confirmDelete(primaryKey)
        }
    }

    Component {
        id: detailComponent
        HistoryDetailView {}
    }

    AlertDialog {
        id: deleteAlert
        objectName: "deleteChatAlert"
        title: "Delete Chat?"
        message: "Are you sure you want to delete this chat?"
        actionText: "Delete"
        destructive: true
        presented: historyView.deleteAlertPresented
        onDismissed: historyView.deleteAlertPresented = false
        onAction: historyView.chats.deleteChat(historyView.chatToDelete)
    }
}
