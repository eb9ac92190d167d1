import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Workspace
import Penmoria.Markdown

// One message of the chat: the prompt or an answer as Markdown in a rounded bubble, with its
// actions in a context menu and, for an answer, a visible "Options" menu beside it.
RowLayout {
    id: bubbleView

    required property string bubbleId
    // The row of the bubble in the view model's list; its text is read from there as it streams in.
    required property int row
    required property bool isResponse
    required property PenmoriaVM vm
    // Null until the screen makes it at the first Speak.
    required property SpeechManager speechManager
    // The workspace screen (PenmoriaView), which makes the speech service.
    required property Page screen
    required property ChatProvider provider

    readonly property color themeColor: ThemeColor.colors[vm.themeColor]
    readonly property color themeBackground: ThemeColor.backgroundColors[vm.themeColor]
    readonly property alias markdown: markdown
    readonly property alias contextMenu: contextMenu
    readonly property alias optionsMenu: optionsMenu
    readonly property alias sharePopup: sharePopup

    spacing: 32

    Rectangle {
        id: body
        objectName: "bubbleBody"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        implicitHeight: (markdown.empty ? progress.height : markdown.implicitHeight) + 2 * padding
        readonly property real padding: 16
        radius: 16
        // An answer's tint is blended into its one background: a second, translucent rectangle of
        // the bubble's size costs a blended fill on every frame that draws it.
        color: bubbleView.isResponse
               ? Qt.tint(Colors.systemBackground, Qt.rgba(bubbleView.themeBackground.r, bubbleView.themeBackground.g,
                                                           bubbleView.themeBackground.b, bubbleView.themeBackground.a * 0.1))
               : Colors.secondarySystemBackground
        border.width: 1
        border.color: Qt.rgba(Colors.placeholderText.r, Colors.placeholderText.g, Colors.placeholderText.b,
                              Colors.placeholderText.a * 0.5)

        Spinner {
            id: progress
            objectName: "bubbleProgress"
            x: body.padding
            y: body.padding
            visible: markdown.empty
            running: visible
            color: bubbleView.themeColor
        }

        MarkdownView {
            id: markdown
            x: body.padding
            y: body.padding
            width: body.width - 2 * body.padding
            visible: !markdown.empty
            sourceModel: bubbleView.vm.chatBubbles
            sourceRow: bubbleView.row
            sourceRole: "text"
            // Only the answer being generated grows; when it ends its blocks are rebuilt whole.
            streaming: bubbleView.isResponse && bubbleView.vm.isLoading
                       && bubbleView.row === bubbleView.vm.chatBubbles.count - 1
            font.family: Fonts.appBody.family
            font.pixelSize: 17
            font.weight: bubbleView.isResponse ? Font.Medium : Font.Normal
            textColor: bubbleView.isResponse ? bubbleView.themeColor : Colors.label
            secondaryColor: Colors.secondaryLabel
            linkColor: Colors.accentBlue
            codeBackground: Qt.rgba(0.5, 0.5, 0.5, Colors.dark ? 0.22 : 0.1)
            inlineCodeBackground: Qt.rgba(0.5, 0.5, 0.5, Colors.dark ? 0.3 : 0.15)
            selectionColor: Qt.rgba(Colors.accentBlue.r, Colors.accentBlue.g, Colors.accentBlue.b, 0.3)
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: eventPoint => contextMenu.popup()
        }
        TapHandler {
            acceptedDevices: PointerDevice.TouchScreen
            onLongPressed: contextMenu.popup()
        }

        BubbleOptionsMenu {
            id: contextMenu
            bubbleView: bubbleView
            firstEntryTinted: false
        }
    }

    ToolButton {
        id: optionsButton
        objectName: "optionsButton"
        visible: bubbleView.isResponse
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 13
        Layout.rightMargin: 8
        Accessible.name: "Options"
        ToolTip.text: "Options"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        onClicked: optionsMenu.popup(optionsButton, 0, optionsButton.height)
        background: Rectangle {
            radius: width / 2
            color: optionsButton.hovered ? Colors.secondarySystemBackground : "transparent"
        }
        contentItem: SymbolImage {
            name: "ellipsis.circle"
            imageScale: "large"
            color: bubbleView.themeColor
        }

        BubbleOptionsMenu {
            id: optionsMenu
            bubbleView: bubbleView
            firstEntryTinted: true
        }
    }

    SharePopup {
        id: sharePopup
        message: markdown
        parent: body
        x: body.width - width - 8
        y: 8
    }
}
