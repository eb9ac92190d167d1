import QtQuick
import QtQuick.Controls
import Penmoria.Core

// An alert with a title, a message and one "Close" button that only closes it.
Dialog {
    id: alert

    required property string message
    readonly property alias closeButton: closeButton

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(340, parent ? parent.width - 40 : 340)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20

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
        wrapMode: Text.Wrap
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

    footer: AlertButton {
        id: closeButton
        objectName: "alertClose"
        text: "Close"
        emphasized: true
        onClicked: alert.close()
    }
}
