import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.History

// One saved chat: its date, then the prompt and the answer as bubbles. The title "Chat" opens a
// menu with "Delete", which asks first, deletes, and returns to the list.
Page {
    id: detail

    required property HistoryChat chat

    signal backRequested()

    property bool deleteAlertPresented: false

    readonly property alias backButton: backButton
    readonly property alias titleButton: titleButton
    readonly property alias titleMenu: titleMenu
    readonly property alias deleteAlert: deleteAlert
    readonly property alias promptBubble: promptBubble
    readonly property alias responseBubble: responseBubble
    readonly property alias scrollView: scrollView

    background: Rectangle { color: Colors.systemBackground }

    // The keyboard comes with the screen, so that Escape goes back.
    StackView.onActivated: forceActiveFocus()

    header: Item {
        implicitHeight: 52
        ToolButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Chats"
            onClicked: detail.backRequested()
            background: Rectangle {
                radius: 8
                color: backButton.hovered ? Colors.secondarySystemBackground : "transparent"
            }
            contentItem: RowLayout {
                spacing: 2
                SymbolImage {
                    name: "chevron.left"
                    color: Colors.accentBlue
                }
                Label {
                    text: "Chats"
                    color: Colors.accentBlue
                    font.pixelSize: Fonts.appBody.pixelSize
                }
            }
        }
        ToolButton {
            id: titleButton
            objectName: "titleButton"
            anchors.centerIn: parent
            Accessible.name: "Chat"
            onClicked: titleMenu.popup(titleButton, (titleButton.width - titleMenu.width) / 2, titleButton.height)
            background: Rectangle {
                radius: 8
                color: titleButton.hovered ? Colors.secondarySystemBackground : "transparent"
            }
            contentItem: RowLayout {
                spacing: 4
                Label {
                    text: "Chat"
                    font.pixelSize: Fonts.appBody.pixelSize
                    font.weight: Font.DemiBold
                    color: Colors.label
                }
                SymbolImage {
                    name: "chevron.down"
                    imageScale: "small"
                    color: Colors.secondaryLabel
                }
            }
            ThemedMenu {
                id: titleMenu
                MenuEntry {
                    objectName: "deleteEntry"
                    text: "Delete"
                    symbol: "trash"
                    destructive: true
                    onTriggered: detail.deleteAlertPresented = true
                }
            }
        }
    }

    ScrollView {
        id: scrollView
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: scrollView.availableWidth
            spacing: 20

            Label {
                objectName: "dateHeader"
                Layout.fillWidth: true
                Layout.topMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: detail.chat.dateText
                font.pixelSize: Fonts.appCaption.pixelSize
                color: Colors.secondaryLabel
            }
            HistoryBubbleView {
                id: promptBubble
                objectName: "promptBubble"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                chat: detail.chat
                isResponse: false
                text: detail.chat.promptText
            }
            HistoryBubbleView {
                id: responseBubble
                objectName: "responseBubble"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                chat: detail.chat
                isResponse: true
                text: detail.chat.responseText
            }
        }
    }

    AlertDialog {
        id: deleteAlert
        objectName: "deleteChatAlert"
        title: "Delete Chat?"
        message: "Are you sure you want to delete this chat?"
        actionText: "Delete"
        destructive: true
        presented: detail.deleteAlertPresented
        onDismissed: detail.deleteAlertPresented = false
        onAction: detail.chat.deleteChat()
    }

    Connections {
        target: detail.chat
        function onDeleted() { detail.backRequested() }
    }
}
