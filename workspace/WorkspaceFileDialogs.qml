import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// The file importer (one document whose text replaces the prompt), shown while its flag is true
// (closing it writes false back), with an alert when the file gave no text; and the exporter's
// dialogs. Each dialog is made the first time it is asked for.
Item {
    id: dialogs

    required property PenmoriaVM vm
    readonly property QtObject importer: importerLoader.item
    readonly property QtObject exporter: exportDialogs.saveDialog
    readonly property alias exportDialogs: exportDialogs
    readonly property QtObject importFailureAlert: importFailureLoader.item

    // Made by address at the first use, so the dialogs module is loaded only then.
    Loader { id: importerLoader }

    Connections {
        target: dialogs.vm
        function onFileImporterPresentedChanged() {
            if (dialogs.vm.fileImporterPresented && importerLoader.status === Loader.Null)
                importerLoader.setSource(Qt.resolvedUrl("ImporterDialog.qml"), { vm: dialogs.vm })
        }
        function onImportFailedChanged() {
            if (dialogs.vm.importFailed && importFailureLoader.status === Loader.Null)
                importFailureLoader.setSource(Qt.resolvedUrl("ImportFailureAlert.qml"), { vm: dialogs.vm })
        }
    }

    Loader { id: importFailureLoader }

    MessageExportDialogs {
        id: exportDialogs
        exporter: dialogs.vm.exporter
    }
}
