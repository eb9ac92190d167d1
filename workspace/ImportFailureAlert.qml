import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// Why an imported file gave no text; the prompt is kept. It goes when it has been seen.
AlertDialog {
    required property PenmoriaVM vm

    objectName: "importFailureAlert"
    title: "Import Failed"
    presented: vm.importFailed
    message: vm.importErrorMessage
    actionText: "OK"
    showsCancel: false
    onDismissed: vm.clearImportError()
}
