import QtQuick
import Penmoria.Core

// The question before an export replaces an existing file.
AlertDialog {
    required property MessageExporter exporter

    objectName: "replaceAlert"
    title: "Replace File?"
    presented: exporter.pendingReplacementName !== ""
    message: "\u201c" + exporter.pendingReplacementName + "\u201d already exists. Do you want to replace it?"
    actionText: "Replace"
    destructive: true
    // Runs before the action: the answer is known by then.
    onDismissed: exporter.confirmReplacement(actionChosen)
}
