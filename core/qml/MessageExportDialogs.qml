import QtQuick
import QtQuick.Controls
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

    // By address, so that the dialogs module loads at the first export and not with the screen.
    Loader { id: saveLoader }

    Connections {
        target: dialogs.exporter
        function onPresentedChanged() {
            if (dialogs.exporter.presented && saveLoader.status === Loader.Null)
                saveLoader.setSource(Qt.resolvedUrl("MessageSaveDialog.qml"), { exporter: dialogs.exporter })
        }
        function onPendingReplacementChanged() {
            if (dialogs.exporter.pendingReplacementName !== "")
                replaceLoader.active = true
        }
        function onFailureMessageChanged() {
            if (dialogs.exporter.failureMessage !== "")
                failureLoader.active = true
        }
    }

    Loader {
        id: replaceLoader
        active: false
        sourceComponent: AlertDialog {
            objectName: "replaceAlert"
            title: "Replace File?"
            presented: dialogs.exporter.pendingReplacementName !== ""
            message: "\u201c" + dialogs.exporter.pendingReplacementName + "\u201d already exists. Do you want to replace it?"
            actionText: "Replace"
            destructive: true
            // Runs before the action: the answer is known by then.
            onDismissed: dialogs.exporter.confirmReplacement(actionChosen)
        }
    }

    Loader {
        id: failureLoader
        active: false
        sourceComponent: AlertDialog {
            objectName: "exportFailureAlert"
            title: "Export Failed"
            presented: dialogs.exporter.failureMessage !== ""
            message: dialogs.exporter.failureMessage
            actionText: "OK"
            showsCancel: false
            onDismissed: dialogs.exporter.failureMessage = ""
        }
    }
}
