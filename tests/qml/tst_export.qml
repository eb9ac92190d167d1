import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

WorkspaceTestCase {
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

        const menu = openMenu(findChild(bubble(1), "optionsButton"), bubble(1).optionsMenu)
        openMenu(menu.itemAt(4), menu.exportMenu) // "Export" opens its submenu
        compare(shownEntries(menu.exportMenu), ["Markdown", "Rich Text", "PDF", "Plain Text"])
        mouseClick(menuEntry(menu.exportMenu, data.entry))
        verify(view.model.fileExporterPresented)
        const exporter = view.fileDialogs.exporter
        tryVerify(() => exporter.visible)

        // As if the user chose this file in the dialog.
        const url = TestSupport.fileUrl(data.file)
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
}
