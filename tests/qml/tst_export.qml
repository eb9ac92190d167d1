import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

WorkspaceTestCase {
    id: testCase
    name: "Export"

    function test_exportWritesTheChosenFormat_data() {
        return [
            { tag: "Markdown", entry: "exportMarkdown", file: "answer.md", head: "# Title" },
            { tag: "Plain Text", entry: "exportPlainText", file: "answer.txt", head: "Title" },
            { tag: "Rich Text", entry: "exportRichText", file: "answer.rtf", head: "{\\rtf1" },
            { tag: "PDF", entry: "exportPDF", file: "answer.pdf", head: "%PDF" },
        ]
    }

    function test_exportWritesTheChosenFormat(data) {
        TestSupport.setDefaultAnswer("# Title\n\nSome **bold** words.", 0)
        send("Write a welcome message for a new app user.")
        waitForAnswer()

        const menu = openOptionsMenu(bubble(1))
        openMenu(menu.itemAt(4), menu.exportMenu) // "Export" opens its submenu
        compare(shownEntries(menu.exportMenu), ["Markdown", "Rich Text", "PDF", "Plain Text"])
        mouseClick(menuEntry(menu.exportMenu, data.entry))
        verify(view.model.fileExporterPresented)
        const exporter = view.fileDialogs.exporter
        tryVerify(() => exporter.visible)

        // As if the user chose this file in the dialog.
        const url = TestSupport.fileUrl(data.file)
        // It suggests a name with the format's extension.
        verify(String(exporter.selectedFile).endsWith("/Export." + data.file.split(".")[1]), exporter.selectedFile)
        // ... in the folder the dialog opens on.
        compare(String(exporter.selectedFile), String(exporter.currentFolder) + "/Export." + data.file.split(".")[1])
        exporter.selectedFile = url
        exporter.accepted()
        tryVerify(() => !view.model.fileExporterPresented)
        tryVerify(() => TestSupport.consoleLines().some(line => line.startsWith("Saved to ")))
        const head = TestSupport.fileHead(url, data.head.length)
        compare(head, data.head)
        if (data.tag === "Markdown")
            compare(TestSupport.fileText(url), "# Title\n\nSome **bold** words.")
        if (data.tag === "Plain Text")
            compare(TestSupport.fileText(url), "Title\n\nSome bold words.")
    }

    function test_cancelledExportPrintsAndWritesNothing() {
        send("Write a letter to your future self.")
        waitForAnswer()
        view.model.exportMessage(bubble(1).markdown.text, "public.plain-text")
        const exporter = view.fileDialogs.exporter
        tryVerify(() => exporter.visible)
        exporter.rejected()
        tryVerify(() => !view.model.fileExporterPresented)
        verify(TestSupport.consoleLines().includes("The operation was cancelled."))
        verify(!TestSupport.consoleLines().some(line => line.startsWith("Saved to ")))
    }

    function exportAnswerTo(url, whileWriting) {
        view.model.exportMessage(bubble(1).markdown.text, "public.plain-text")
        const exporter = view.fileDialogs.exporter
        tryVerify(() => exporter.visible)
        exporter.selectedFile = url
        exporter.accepted()
        if (whileWriting)
            whileWriting()
        tryVerify(() => !view.model.fileExporterPresented)
    }

    function test_replacingAFileAsksFirst() {
        TestSupport.setDefaultAnswer("The new answer", 0)
        send("Write a note.")
        waitForAnswer()
        const url = TestSupport.fileUrl("existing.txt")
        TestSupport.writeFile(url, "the earlier file")

        exportAnswerTo(url)
        const dialogs = view.fileDialogs.exportDialogs
        tryVerify(() => dialogs.replaceAlert && dialogs.replaceAlert.opened)
        compare(dialogs.replaceAlert.title, "Replace File?")
        compare(dialogs.replaceAlert.message, "\u201cexisting.txt\u201d already exists. Do you want to replace it?")
        mouseClick(dialogs.replaceAlert.cancelButton)
        tryVerify(() => !dialogs.replaceAlert.visible)
        tryVerify(() => TestSupport.consoleLines().includes("The operation was cancelled."))
        compare(TestSupport.fileText(url), "the earlier file")

        exportAnswerTo(url)
        tryVerify(() => dialogs.replaceAlert.opened)
        mouseClick(dialogs.replaceAlert.actionButton)
        tryVerify(() => TestSupport.consoleLines().some(line => line.startsWith("Saved to ")))
        compare(TestSupport.fileText(url), "The new answer")
    }

    function test_aFailedWriteIsShownAndPrinted() {
        send("Write a note.")
        waitForAnswer()
        exportAnswerTo(TestSupport.fileUrl("missing/folder/answer.txt"))
        const dialogs = view.fileDialogs.exportDialogs
        tryVerify(() => dialogs.failureAlert && dialogs.failureAlert.opened, 5000)
        compare(dialogs.failureAlert.title, "Export Failed")
        verify(dialogs.failureAlert.message.length > 0)
        verify(TestSupport.consoleLines().includes(dialogs.failureAlert.message))
        verify(!TestSupport.consoleLines().some(line => line.startsWith("Saved to ")))
        verify(!dialogs.failureAlert.cancelButton.visible)
        mouseClick(dialogs.failureAlert.actionButton)
        tryVerify(() => !dialogs.failureAlert.visible)
        compare(view.model.exporter.failureMessage, "")
    }

    function test_hostileAnswerExportsWhileTheWindowKeepsDrawing() {
        TestSupport.setDefaultAnswer("![[]()".repeat(40000), 0)
        send("Something hostile.")
        waitForAnswer()
        // The chat's own view of the answer settles first (it falls back after its bound).
        wait(1500)
        const url = TestSupport.fileUrl("hostile.txt")
        // The GUI thread stays free: a 20 ms timer keeps ticking with no long gap.
        let ticker = null
        let started = 0
        exportAnswerTo(url, () => {
            started = Date.now()
            ticker = tickerComponent.createObject(testCase)
        })
        tryVerify(() => TestSupport.consoleLines().some(line => line.startsWith("Saved to ")), 30000)
        const took = Date.now() - started
        ticker.running = false
        verify(TestSupport.consoleLines().includes("The message took too long to render; exported its text as written."))
        compare(TestSupport.fileText(url), "![[]()".repeat(40000))
        // Written on the GUI thread, the export would be one gap as long as the whole export
        // (seconds for this text); here the thread is never held for a large part of it.
        verify(ticker.ticks > 10, ticker.ticks)
        verify(ticker.longestGap < took / 2, ticker.longestGap + " ms of " + took)
        ticker.destroy()
    }

    Component {
        id: tickerComponent
        Timer {
            property int ticks: 0
            property real last: Date.now()
            property real longestGap: 0
            interval: 20
            repeat: true
            running: true
            onTriggered: {
                const now = Date.now()
                longestGap = Math.max(longestGap, now - last)
                last = now
                ++ticks
            }
        }
    }

    function test_aFailedImportIsShownAndThePromptKept() {
        typePrompt("my draft")
        const url = TestSupport.fileUrl("broken.txt")
        TestSupport.writeBytes(url, "\xff\xfe\xfd not text")
        view.model.importFile(url)
        const alert = () => view.fileDialogs.importFailureAlert
        tryVerify(() => alert() && alert().opened, 5000)
        compare(alert().title, "Import Failed")
        compare(alert().message, view.model.importErrorMessage)
        compare(view.model.prompt, "my draft")
        mouseClick(alert().actionButton)
        tryVerify(() => !alert().visible)
        verify(!view.model.importFailed)
        compare(view.model.prompt, "my draft")
    }
}
