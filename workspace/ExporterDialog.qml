import QtQuick
import QtQuick.Dialogs
import Penmoria.Workspace

// The file exporter: one message in the chosen format.
FileDialog {
    required property PenmoriaVM vm

    objectName: "fileExporter"
    title: "Export"
    fileMode: FileDialog.SaveFile
    defaultSuffix: vm.exportingFileExtension
    nameFilters: [vm.exportingFileExtension.toUpperCase() + " (*." + vm.exportingFileExtension + ")"]
    onAccepted: {
        vm.fileExporterPresented = false
        vm.exportToFile(selectedFile)
    }
    onRejected: {
        vm.fileExporterPresented = false
        vm.exportFailed("The operation was cancelled.")
    }
}
