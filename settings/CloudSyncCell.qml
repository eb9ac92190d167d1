import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// The sync row: the import state with its date and the sync summary's symbol, following the
// monitor for as long as the screen is shown (making the row makes the monitor). The row is not a
// button. The desktop's counterpart of the cloud account is the sync folder, so the row offers to
// choose one, or to forget it, unless the environment decides it.
ColumnLayout {
    id: cell

    readonly property CloudSyncCellVM model: vm
    readonly property alias chooseButton: chooseButton
    readonly property alias forgetButton: forgetButton
    readonly property alias folderDialogLoader: dialogLoader

    spacing: 4

    // A text button in the accent colour; hidden, it takes neither clicks nor the keyboard.
    component FolderButton: Button {
        id: button
        enabled: visible
        flat: true
        focusPolicy: Qt.StrongFocus
        contentItem: Label {
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.accentBlue
            verticalAlignment: Text.AlignVCenter
            opacity: button.down ? 0.6 : 1
        }
    }

    CloudSyncCellVM { id: vm }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Math.max(52, row.implicitHeight + 16)
        color: Colors.secondarySystemGroupedBackground

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 8

            SettingCell {
                objectName: "syncCell"
                Layout.fillWidth: true
                title: vm.title
                subtitle: vm.subtitle
                image: vm.symbolName
                showChevron: false
            }
            FolderButton {
                id: forgetButton
                objectName: "forgetFolderButton"
                visible: vm.canForgetFolder
                text: "Forget Folder"
                onClicked: vm.forgetFolder()
            }
            FolderButton {
                id: chooseButton
                objectName: "chooseFolderButton"
                visible: vm.canChooseFolder
                text: "Choose Folder…"
                onClicked: cell.openFolderDialog()
            }
        }
    }

    Label {
        objectName: "syncFolderLabel"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: vm.folderDescription
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.appFootnote.pixelSize
        color: Colors.secondaryLabel
    }

    // Made on first use.
    Loader { id: dialogLoader }

    function openFolderDialog() {
        if (dialogLoader.status === Loader.Null)
            dialogLoader.setSource(Qt.resolvedUrl("SyncFolderDialog.qml"), { model: vm })
        const dialog = dialogLoader.item as SyncFolderDialog
        dialog.currentFolder = vm.dialogFolder()
        dialog.open()
    }
}
