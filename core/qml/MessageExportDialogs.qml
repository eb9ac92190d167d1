import QtQuick
import Penmoria.Core

// What an exporter shows: its save dialog while `exporter.presented` is true, the question before
// an existing file is replaced, and an alert when a write fails. Each is made the first time it is
// needed (the dialogs module is loaded only then).
//
//     MessageExportDialogs { exporter: vm.exporter }
Item {
    id: dialogs

    required property MessageExporter exporter
    readonly property QtObject saveDialog: saveLoader.item
    readonly property QtObject replaceAlert: replaceLoader.item
    readonly property QtObject failureAlert: failureLoader.item

    // By address, so that each is made only when first needed: the save dialog loads the dialogs
    // module with it.
    Loader { id: saveLoader }
    Loader { id: replaceLoader }
    Loader { id: failureLoader }

    function load(loader: Loader, file: string) {
        if (loader.status === Loader.Null)
            loader.setSource(Qt.resolvedUrl(file), { exporter: dialogs.exporter })
    }

    Connections {
        target: dialogs.exporter
        function onPresentedChanged() {
            if (dialogs.exporter.presented)
                dialogs.load(saveLoader, "MessageSaveDialog.qml")
        }
        function onPendingReplacementChanged() {
            if (dialogs.exporter.pendingReplacementName !== "")
                dialogs.load(replaceLoader, "ReplaceFileAlert.qml")
        }
        function onFailureMessageChanged() {
            if (dialogs.exporter.failureMessage !== "")
                dialogs.load(failureLoader, "ExportFailureAlert.qml")
        }
    }
}
