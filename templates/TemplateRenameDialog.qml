import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// The rename alert of a title menu: a text field holding the current title, "Cancel" and
// "Rename". Enter renames, Escape cancels; the text is handed on as typed.
Dialog {
    id: dialog

    signal renamed(string title)

    readonly property alias field: field

    function show(current: string) {
        field.text = current
        open()
        field.selectAll()
        field.forceActiveFocus()
    }

    function accept() {
        close()
        renamed(field.text)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(340, parent ? parent.width - 40 : 340)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    title: "Rename"

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.3) }
    background: Rectangle {
        radius: 14
        color: Colors.dark ? Colors.secondarySystemBackground : Colors.systemBackground
        border.width: 1
        border.color: Colors.separator
    }
    header: Label {
        text: dialog.title
        topPadding: 20
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Fonts.appBody.pixelSize
        font.weight: Font.DemiBold
        color: Colors.label
    }
    TextField {
        id: field
        width: parent ? parent.width : 0
        objectName: "renameField"
        color: Colors.label
        font.pixelSize: Fonts.appBody.pixelSize
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()
    }
    footer: RowLayout {
        spacing: 0
        AlertButton {
            objectName: "renameCancel"
            text: "Cancel"
            focusPolicy: Qt.StrongFocus
            onClicked: dialog.close()
        }
        AlertButton {
            objectName: "renameAccept"
            text: "Rename"
            emphasized: true
            focusPolicy: Qt.StrongFocus
            onClicked: dialog.accept()
        }
    }
}
