import QtQuick
import Penmoria.Core

// Why an export could not be written; it goes when it has been seen.
AlertDialog {
    required property MessageExporter exporter

    objectName: "exportFailureAlert"
    title: "Export Failed"
    presented: exporter.failureMessage !== ""
    message: exporter.failureMessage
    actionText: "OK"
    showsCancel: false
    onDismissed: exporter.failureMessage = ""
}
