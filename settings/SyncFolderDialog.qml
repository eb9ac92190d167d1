import QtQuick
import QtQuick.Dialogs
import Penmoria.Settings

// Picks the folder that a file-sync service keeps in step between the user's computers.
FolderDialog {
    required property CloudSyncCellVM model

    objectName: "syncFolderDialog"
    title: "Choose Sync Folder"
    onAccepted: model.chooseFolder(selectedFolder)
}
