import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Penmoria.Core

// An alert: a title, a message, "Cancel" (unless `showsCancel` is false) and one action. It is shown while `presented` is true;
// closing it by either button or Escape writes false back through dismissed() first, and only then
// runs the action.
Dialog {
    id: alert

    required property bool presented
    required property string message
    required property string actionText
    property bool destructive: false
    // An alert that only informs has its one button.
    property bool showsCancel: true

    signal dismissed()
    signal action()

    readonly property alias cancelButton: cancelButton
    readonly property alias actionButton: actionButton
    property bool actionChosen: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(340, parent ? parent.width - 40 : 340)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    topPadding: 20

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onOpened: actionChosen = false
    onClosed: {
        if (presented)
            dismissed()
        if (actionChosen)
            action()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }

    background: Rectangle {
        radius: 14
        color: Colors.dark ? Colors.secondarySystemBackground : Colors.systemBackground
        border.width: 1
        border.color: Colors.separator
    }

    header: Label {
        objectName: "alertTitle"
        text: alert.title
        topPadding: 20
        leftPadding: 20
        rightPadding: 20
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Fonts.appBody.pixelSize
        font.weight: Font.DemiBold
        color: Colors.label
    }

    contentItem: Label {
        objectName: "alertMessage"
        text: alert.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Fonts.appFootnote.pixelSize
        color: Colors.label
    }

    footer: RowLayout {
        spacing: 0
        AlertButton {
            id: cancelButton
            objectName: "alertCancel"
            text: "Cancel"
            emphasized: true
            visible: alert.showsCancel
            enabled: visible
            onClicked: alert.close()
        }
        AlertButton {
            id: actionButton
            objectName: "alertAction"
            text: alert.actionText
            destructive: alert.destructive
            onClicked: {
                alert.actionChosen = true
                alert.close()
            }
        }
    }
}
