import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Markdown

// Sharing a message's plain text: onto the clipboard, or into a new e-mail.
Popup {
    id: popup

    required property BubbleActions actions
    // The message's Markdown item; its text is read when a choice is made.
    required property MarkdownItem message

    padding: 6
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 12
        color: Colors.dark ? Colors.secondarySystemBackground : Colors.systemBackground
        border.width: 1
        border.color: Colors.separator
    }

    contentItem: ColumnLayout {
        spacing: 0
        Label {
            Layout.margins: 8
            text: "Share"
            font.weight: Font.DemiBold
            color: Colors.secondaryLabel
        }
        MenuEntry {
            objectName: "shareCopy"
            Layout.fillWidth: true
            text: "Copy"
            symbol: "doc.on.doc"
            onClicked: {
                popup.actions.shareByCopy(popup.message.text)
                popup.close()
            }
        }
        MenuEntry {
            objectName: "shareMail"
            Layout.fillWidth: true
            text: "E-mail"
            symbol: "envelope"
            onClicked: {
                popup.actions.shareByMail(popup.message.text)
                popup.close()
            }
        }
    }
}
