import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Workspace

// The file importer (one document whose text replaces the prompt) and the file exporter (one message
// in the chosen format), each shown while its flag is true; closing either writes false back. Each
// dialog is made the first time it is asked for.
Item {
    id: dialogs

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property PenmoriaVM vm: view.model
    readonly property var importer: importerLoader.item
    readonly property var exporter: exporterLoader.item

    // Made by address at the first use, so the dialogs module is loaded only then.
    Loader {
        id: importerLoader
        onLoaded: if (dialogs.vm.fileImporterPresented) item.open()
    }

    Loader {
        id: exporterLoader
        onLoaded: if (dialogs.vm.fileExporterPresented) item.open()
    }

    Connections {
        target: dialogs.vm
        function onFileImporterPresentedChanged() {
            if (!dialogs.importer) {
                if (dialogs.vm.fileImporterPresented)
                    importerLoader.setSource(Qt.resolvedUrl("ImporterDialog.qml"), { vm: dialogs.vm })
                return
            }
            if (dialogs.vm.fileImporterPresented)
                dialogs.importer.open()
            else if (dialogs.importer.visible)
                dialogs.importer.close()
        }
        function onFileExporterPresentedChanged() {
            if (!dialogs.exporter) {
                if (dialogs.vm.fileExporterPresented)
                    exporterLoader.setSource(Qt.resolvedUrl("ExporterDialog.qml"), { vm: dialogs.vm })
                return
            }
            if (dialogs.vm.fileExporterPresented)
                dialogs.exporter.open()
            else if (dialogs.exporter.visible)
                dialogs.exporter.close()
        }
    }
}
