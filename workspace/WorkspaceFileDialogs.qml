import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Penmoria.Core
import Penmoria.Workspace

// The file importer (one document whose text replaces the prompt) and the file exporter (one message
// in the chosen format), each shown while its flag is true; closing either writes false back.
Item {
    id: dialogs

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property PenmoriaVM vm: view.model
    readonly property alias importer: importer
    readonly property alias exporter: exporter

    FileDialog {
        id: importer
        objectName: "fileImporter"
        title: "Upload File"
        fileMode: FileDialog.OpenFile
        nameFilters: [
            "Documents (*.pdf *.txt *.text *.rtf *.html *.htm *.md *.markdown)",
            "PDF (*.pdf)",
            "Plain Text (*.txt *.text)",
            "Rich Text (*.rtf)",
            "HTML (*.html *.htm)",
            "Text (*.md *.markdown *.csv *.json *.xml *.log)"
        ]
        onAccepted: {
            dialogs.vm.fileImporterPresented = false
            dialogs.vm.importFile(selectedFile)
        }
        onRejected: dialogs.vm.fileImporterPresented = false
    }

    FileDialog {
        id: exporter
        objectName: "fileExporter"
        title: "Export"
        fileMode: FileDialog.SaveFile
        defaultSuffix: dialogs.vm.exportingFileExtension
        nameFilters: [dialogs.vm.exportingFileExtension.toUpperCase() + " (*." + dialogs.vm.exportingFileExtension + ")"]
        onAccepted: {
            dialogs.vm.fileExporterPresented = false
            dialogs.vm.exportToFile(selectedFile)
        }
        onRejected: {
            dialogs.vm.fileExporterPresented = false
            dialogs.vm.exportFailed("The operation was cancelled.")
        }
    }

    Connections {
        target: dialogs.vm
        function onFileImporterPresentedChanged() {
            if (dialogs.vm.fileImporterPresented)
                importer.open()
            else if (importer.visible)
                importer.close()
        }
        function onFileExporterPresentedChanged() {
            if (dialogs.vm.fileExporterPresented)
                exporter.open()
            else if (exporter.visible)
                exporter.close()
        }
    }
}
