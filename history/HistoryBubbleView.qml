import QtQuick
import QtQuick.Dialogs
import Penmoria.Core
import Penmoria.History

// One message of a saved chat: the shared bubble with a fixed text, no progress indicator and no
// "Retry", and a file exporter of its own.
BubbleView {
    id: historyBubble

    required property HistoryChat chat

    readonly property alias bubbleActions: bubbleActions
    readonly property alias fileExporter: fileExporter

    showsProgress: false
    contextFirstEntryTinted: true
    themeColor: chat.themeColor
    actions: HistoryBubbleActions {
        id: bubbleActions
        chat: historyBubble.chat
    }

    FileDialog {
        id: fileExporter
        objectName: "fileExporter"
        title: "Export"
        fileMode: FileDialog.SaveFile
        defaultSuffix: bubbleActions.exportingFileExtension
        nameFilters: [bubbleActions.exportingFileExtension.toUpperCase() + " (*." + bubbleActions.exportingFileExtension + ")"]
        // The exporter clears its own flag when it closes; the completion only prints.
        onAccepted: {
            bubbleActions.fileExporterPresented = false
            bubbleActions.exportToFile(selectedFile)
        }
        onRejected: {
            bubbleActions.fileExporterPresented = false
            bubbleActions.exportFailed("The operation was cancelled.")
        }
    }

    Connections {
        target: bubbleActions
        function onFileExporterPresentedChanged() {
            if (bubbleActions.fileExporterPresented)
                fileExporter.open()
        }
    }
}
