import QtQuick
import QtQuick.Controls
import Penmoria.Core

// The menu behind the title. While an answer is being generated it only says so; otherwise it opens
// the templates, models and voices, picks the bubble colour and, when there is a chat, clears it.
ThemedMenu {
    id: menu

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property bool loading: view.model.isLoading
    readonly property bool hasBubbles: view.model.chatBubbles.count > 0
    readonly property alias bubbleColorMenu: bubbleColorMenu

    MenuEntry {
        objectName: "generationInProgressLabel"
        text: "Generation in Progress"
        shown: menu.loading
        enabled: false
    }
    MenuEntry {
        objectName: "titleTemplates"
        text: "Templates"
        symbol: "text.insert"
        shown: !menu.loading
        onTriggered: menu.view.openTemplates()
    }
    MenuEntry {
        objectName: "titleModels"
        text: "AI Models"
        symbol: "brain"
        shown: !menu.loading
        onTriggered: menu.view.presentWithHaptic("modelsViewPresented")
    }
    MenuEntry {
        objectName: "titleVoices"
        text: "Voices"
        symbol: "rectangle.3.group.bubble.left"
        shown: !menu.loading
        onTriggered: menu.view.presentWithHaptic("voicesViewPresented")
    }
    BubbleColorMenu {
        id: bubbleColorMenu
        objectName: "bubbleColorMenu"
        view: menu.view
        entryShown: !menu.loading
    }
    ThemedMenuSeparator { shown: !menu.loading && menu.hasBubbles }
    MenuEntry {
        objectName: "titleClearChat"
        text: "Clear Chat"
        symbol: "xmark.square"
        destructive: true
        shown: !menu.loading && menu.hasBubbles
        onTriggered: menu.view.showClearChatAlert()
    }

}
