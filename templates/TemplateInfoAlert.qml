import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Templates

// A tile's prompt: titled with the template's name and " Prompt", one "Close" button.
Dialog {
    id: alert

    property string templateName
    property string templatePrompt

    function show(name: string, prompt: string) {
        templateName = name
        templatePrompt = prompt
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(340, parent ? parent.width - 40 : 340)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    title: templateName + " Prompt"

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
        text: alert.templatePrompt
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Fonts.appFootnote.pixelSize
        color: Colors.label
    }
    footer: AlertButton {
        objectName: "alertClose"
        text: "Close"
        emphasized: true
        focus: true
        onClicked: alert.close()
    }
}
