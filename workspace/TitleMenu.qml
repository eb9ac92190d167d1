import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// The menu behind the title, made in its button at the first opening. While an answer is being
// generated it only says so; otherwise it opens the templates, models and voices, picks the bubble
// colour and, when there is a chat, clears it.
ThemedMenu {
    id: menu

    required property PenmoriaVM vm
    required property WorkspaceCommands commands
    readonly property bool loading: vm.isLoading
    readonly property bool hasBubbles: vm.chatBubbles.count > 0
    readonly property alias bubbleColorMenu: bubbleColorMenu

    // Below the button it is made in.
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height + 4 : 0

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
        onTriggered: menu.commands.openTemplates()
    }
    MenuEntry {
        objectName: "titleModels"
        text: "AI Models"
        symbol: "brain"
        shown: !menu.loading
        onTriggered: menu.commands.presentModels()
    }
    MenuEntry {
        objectName: "titleVoices"
        text: "Voices"
        symbol: "rectangle.3.group.bubble.left"
        shown: !menu.loading
        onTriggered: menu.commands.presentVoices()
    }
    BubbleColorMenu {
        id: bubbleColorMenu
        objectName: "bubbleColorMenu"
        vm: menu.vm
        entryShown: !menu.loading
    }
    ThemedMenuSeparator { shown: !menu.loading && menu.hasBubbles }
    MenuEntry {
        objectName: "titleClearChat"
        text: "Clear Chat"
        symbol: "xmark.square"
        destructive: true
        shown: !menu.loading && menu.hasBubbles
        onTriggered: menu.commands.showClearChatAlert()
    }

}
