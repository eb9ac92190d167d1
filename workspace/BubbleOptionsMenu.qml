import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Workspace

// What can be done with a message: speak or stop speaking, copy, share, export in four formats
// and, for an answer, retry. Serves both the context menu and the "Options" menu.
ThemedMenu {
    id: menu

    required property Item bubbleView // the BubbleView
    // The first entry is tinted in the "Options" menu, not in the context menu.
    property bool firstEntryTinted: true
    readonly property bool speaking: bubbleView.speechManager ? bubbleView.speechManager.isSpeaking : false
    readonly property alias exportMenu: exportMenu

    MenuEntry {
        objectName: "speakEntry"
        text: menu.speaking ? "Stop Speaking" : "Speak"
        symbol: menu.speaking ? "speaker.slash" : "speaker.wave.3"
        tint: menu.firstEntryTinted ? Colors.label : Colors.accentBlue
        onTriggered: {
            WorkspaceActions.selectionHaptic()
            const speechManager = menu.bubbleView.screen.speech()
            if (speechManager.isSpeaking)
                speechManager.stop()
            else
                WorkspaceActions.speakPlainText(speechManager, menu.bubbleView.markdown.text)
        }
    }
    ThemedMenuSeparator {}
    MenuEntry {
        objectName: "copyEntry"
        text: "Copy"
        symbol: "doc.on.doc"
        onTriggered: menu.bubbleView.vm.copyText(menu.bubbleView.markdown.text)
    }
    MenuEntry {
        objectName: "shareEntry"
        text: "Share"
        symbol: "square.and.arrow.up"
        onTriggered: menu.bubbleView.sharePopup.open()
    }
    ThemedMenu {
        id: exportMenu
        objectName: "exportMenu"
        title: "Export"
        symbol: "arrow.up.doc"

        MenuEntry {
            objectName: "exportMarkdown"
            text: "Markdown"
            symbol: "chevron.left.slash.chevron.right"
            onTriggered: menu.exportAs("net.daringfireball.markdown")
        }
        MenuEntry {
            objectName: "exportRichText"
            text: "Rich Text"
            symbol: "list.bullet.below.rectangle"
            onTriggered: menu.exportAs("public.rtf")
        }
        MenuEntry {
            objectName: "exportPDF"
            text: "PDF"
            symbol: "text.document"
            onTriggered: menu.exportAs("com.adobe.pdf")
        }
        MenuEntry {
            objectName: "exportPlainText"
            text: "Plain Text"
            symbol: "text.justify.left"
            onTriggered: menu.exportAs("public.plain-text")
        }
    }
    ThemedMenuSeparator { shown: menu.bubbleView.isResponse }
    MenuEntry {
        objectName: "retryEntry"
        text: "Retry"
        symbol: "arrow.triangle.2.circlepath"
        shown: menu.bubbleView.isResponse
        onTriggered: menu.bubbleView.vm.regenerate(menu.bubbleView.bubbleId, menu.bubbleView.provider)
    }

    // The raw Markdown goes to the document; it renders the chosen format when written.
    function exportAs(typeIdentifier) {
        bubbleView.vm.exportMessage(bubbleView.markdown.text, typeIdentifier)
    }
}
