import QtQuick
import QtQuick.Dialogs
import Penmoria.Core

// The save dialog of an exporter, shown while `exporter.presented` is true: it accepts a new name
// and suggests one with the format's extension. It never asks about replacing a file itself (not
// every dialog implementation does); the exporter asks, the same way every time.
FileDialog {
    id: dialog

    required property MessageExporter exporter

    objectName: "fileExporter"
    title: "Export"
    fileMode: FileDialog.SaveFile
    // Qt 6.4's type description of FileDialog leaves out the type of `options`, so qmllint cannot
    // resolve it nor its values; the engine knows both.
    options: FileDialog.DontConfirmOverwrite // qmllint disable type property
    defaultSuffix: exporter.fileExtension
    nameFilters: [exporter.fileExtension.toUpperCase() + " (*." + exporter.fileExtension + ")"]

    function present() {
        currentFolder = exporter.suggestedFolder
        selectedFile = exporter.suggestedFile
        open()
    }

    Component.onCompleted: if (exporter.presented) present()

    Connections {
        target: dialog.exporter
        function onPresentedChanged() {
            if (dialog.exporter.presented)
                dialog.present()
            else if (dialog.visible)
                dialog.close()
        }
    }

    onAccepted: {
        exporter.presented = false
        exporter.chooseFile(selectedFile)
    }
    onRejected: {
        exporter.presented = false
        exporter.exportCancelled()
    }
}
