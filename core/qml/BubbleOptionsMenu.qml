import QtQuick
import Penmoria.Core
import Penmoria.Markdown

// What can be done with a message: speak or stop speaking, copy, share, export in four formats
// and, for an answer on a screen that can retry, retry. Serves both the context menu and the
// "Options" menu of a BubbleView.
ThemedMenu {
    id: menu

    required property BubbleActions actions
    required property bool isResponse
    required property string bubbleId
    // The message's Markdown item; its text is read when an entry is chosen.
    required property MarkdownItem message
    // The first entry is tinted in the "Options" menu, not in the context menu.
    property bool firstEntryTinted: true
    readonly property bool speaking: actions.isSpeaking
    readonly property bool retryShown: isResponse && actions.canRetry
    readonly property alias exportMenu: exportMenu

    // "Share" was chosen: the bubble opens its share popup.
    signal shareRequested()

    MenuEntry {
        objectName: "speakEntry"
        text: menu.speaking ? "Stop Speaking" : "Speak"
        symbol: menu.speaking ? "speaker.slash" : "speaker.wave.3"
        tint: menu.firstEntryTinted ? Colors.label : Colors.accentBlue
        onTriggered: menu.actions.toggleSpeech(menu.message.text)
    }
    ThemedMenuSeparator {}
    MenuEntry {
        objectName: "copyEntry"
        text: "Copy"
        symbol: "doc.on.doc"
        onTriggered: menu.actions.copyText(menu.message.text)
    }
    MenuEntry {
        objectName: "shareEntry"
        text: "Share"
        symbol: "square.and.arrow.up"
        onTriggered: menu.shareRequested()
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
    ThemedMenuSeparator { shown: menu.retryShown }
    MenuEntry {
        objectName: "retryEntry"
        text: "Retry"
        symbol: "arrow.triangle.2.circlepath"
        shown: menu.retryShown
        onTriggered: menu.actions.retry(menu.bubbleId)
    }

    // The raw Markdown goes to the document; it renders the chosen format when written.
    function exportAs(typeIdentifier: string) {
        actions.exportMessage(message.text, typeIdentifier)
    }
}
