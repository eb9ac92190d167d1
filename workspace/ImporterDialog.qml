import QtQuick
import QtQuick.Dialogs
import Penmoria.Workspace

// The file importer: one document (PDF, plain text, Rich Text, HTML or text), shown while
// `vm.fileImporterPresented` is true.
FileDialog {
    id: dialog

    required property PenmoriaVM vm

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

    Component.onCompleted: if (vm.fileImporterPresented) open()

    Connections {
        target: dialog.vm
        function onFileImporterPresentedChanged() {
            if (dialog.vm.fileImporterPresented)
                dialog.open()
            else if (dialog.visible)
                dialog.close()
        }
    }

    onAccepted: {
        vm.fileImporterPresented = false
        vm.importFile(selectedFile)
    }
    onRejected: vm.fileImporterPresented = false
}
