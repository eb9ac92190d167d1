pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Markdown

// One message: the prompt or an answer as Markdown in a rounded bubble, with its actions in a
// context menu and, for an answer, a visible "Options" menu beside it. Every screen that shows
// messages uses this bubble; what its menus do is the business of the `actions` object:
//
//     BubbleView {                       // a streaming chat: the text is read from the list model
//         isResponse: model.isResponse
//         bubbleId: model.id
//         actions: workspaceBubbleActions   // a BubbleActions subclass that can retry
//         themeColor: vm.themeColor
//         sourceModel: vm.chatBubbles; sourceRow: index
//     }
//     BubbleView {                       // a saved message: fixed text, no progress, no "Retry"
//         isResponse: true
//         actions: BubbleActions { speechManager: screen.speechManager; onExportRequested: ... }
//         themeColor: ...
//         text: record.response
//         showsProgress: false
//     }
//
// Its height follows its text at once, with no layout pass of its own: a list reads the height of a
// row as soon as it makes or reuses it.
Item {
    id: bubbleView

    required property bool isResponse
    required property BubbleActions actions
    // A ThemeColor case.
    required property int themeColor
    property string bubbleId
    // The text: set `text`, or point `sourceModel`/`sourceRow` at a list row whose "text" role is
    // read as it streams in.
    property alias text: markdown.text
    property alias sourceModel: markdown.sourceModel
    property alias sourceRow: markdown.sourceRow
    // An empty message of a chat is an answer on its way; a saved empty message is just empty.
    property bool showsProgress: true
    // Only the answer being generated grows; when it ends its blocks are rebuilt whole.
    property bool streaming: false
    // The context menu's first entry in the label colour (the "Options" menu's always is).
    property bool contextFirstEntryTinted: false
    // What the bubble is drawn on; its translucent colours are blended into it.
    property color backdropColor: Colors.systemBackground

    readonly property color tintColor: ThemeColor.colors[themeColor]
    readonly property color tintBackground: ThemeColor.backgroundColors[themeColor]
    readonly property alias markdown: markdown
    // The two menus and the share popup are most of what a bubble would cost to make, and few
    // bubbles ever open them: each is made on its first opening (null until then) and kept.
    readonly property alias contextMenu: popups.contextMenu
    readonly property alias optionsMenu: popups.optionsMenu
    readonly property alias sharePopup: popups.sharePopup

    function makeContextMenu(): BubbleOptionsMenu {
        if (!popups.contextMenu)
            popups.contextMenu = menuComponent.createObject(body, {
                parent: body,
                firstEntryTinted: Qt.binding(() => bubbleView.contextFirstEntryTinted)
            }) as BubbleOptionsMenu
        return popups.contextMenu
    }
    function makeOptionsMenu(): BubbleOptionsMenu {
        if (!popups.optionsMenu)
            popups.optionsMenu = menuComponent.createObject(optionsButton, { parent: optionsButton, firstEntryTinted: true }) as BubbleOptionsMenu
        return popups.optionsMenu
    }
    function makeSharePopup(): SharePopup {
        if (!popups.sharePopup)
            popups.sharePopup = sharePopupComponent.createObject(body) as SharePopup
        return popups.sharePopup
    }
    function openContextMenu() {
        makeContextMenu().popup()
    }
    function openOptionsMenu() {
        makeOptionsMenu().popup(optionsButton, 0, optionsButton.height)
    }
    function openSharePopup() {
        makeSharePopup().open()
    }
    // Whatever of this bubble is open closes (a list reusing the bubble for another row).
    function closePopups() {
        if (popups.contextMenu)
            popups.contextMenu.close()
        if (popups.optionsMenu)
            popups.optionsMenu.close()
        if (popups.sharePopup)
            popups.sharePopup.close()
    }

    // The text's blocks built and placed now rather than in the next frame's polish (a list reusing
    // this bubble for another row measures it straight away).
    function layOutNow() {
        markdown.layOutNow()
    }

    // Another row of the source model, about to be shown, gets its blocks built off the GUI thread
    // (settled text only).
    function prepareRow(row: int) {
        markdown.prepareRow(row)
    }
    // The same for a row not shown yet, whose blocks are then laid out between frames as a bubble
    // of its kind (an answer or not) lays them out.
    function prepareLayout(row: int, response: bool) {
        markdown.prepareLayout(row, Qt.font({ family: markdown.font.family, pixelSize: markdown.font.pixelSize,
                                              weight: textWeight(response) }),
                               bodyWidth(response) - 2 * body.padding)
    }
    // An answer's text is a little heavier, and its options button takes room beside it.
    function textWeight(response: bool): int {
        return response ? Font.Medium : Font.Normal
    }
    function bodyWidth(response: bool): real {
        return response ? optionsButton.x - 32 : bubbleView.width
    }

    implicitHeight: Math.max(body.implicitHeight, optionsButton.visible ? optionsButton.y + optionsButton.implicitHeight : 0)

    Item {
        id: body
        objectName: "bubbleBody"
        width: bubbleView.bodyWidth(bubbleView.isResponse)
        height: implicitHeight
        implicitHeight: (progress.visible ? progress.height : markdown.implicitHeight) + 2 * padding
        readonly property real padding: 16

        BubbleBackground {
            objectName: "bubbleBackground"
            width: body.width
            height: body.height
            // The answer's tint and the faint border are blended into the backdrop here, so that
            // every fill is opaque: the software renderer blends a translucent fill taller than
            // about 96 px (the border's sides) on Qt's thread pool and waits for it, on every frame
            // that draws it.
            color: bubbleView.isResponse
                   ? Qt.tint(bubbleView.backdropColor, Qt.rgba(bubbleView.tintBackground.r, bubbleView.tintBackground.g,
                                                                bubbleView.tintBackground.b, bubbleView.tintBackground.a * 0.1))
                   : Colors.secondarySystemBackground
            borderColor: Qt.tint(bubbleView.backdropColor, Qt.rgba(Colors.placeholderText.r, Colors.placeholderText.g,
                                                                    Colors.placeholderText.b, Colors.placeholderText.a * 0.5))
        }

        Spinner {
            id: progress
            objectName: "bubbleProgress"
            x: body.padding
            y: body.padding
            visible: bubbleView.showsProgress && markdown.empty
            running: visible
            madeHidden: false
            color: bubbleView.tintColor
        }

        MarkdownView {
            id: markdown
            x: body.padding
            y: body.padding
            width: body.width - 2 * body.padding
            visible: !markdown.empty
            sourceRole: "text"
            streaming: bubbleView.streaming
            font.family: Fonts.appBody.family
            font.pixelSize: 17
            font.weight: bubbleView.textWeight(bubbleView.isResponse)
            textColor: bubbleView.isResponse ? bubbleView.tintColor : Colors.label
            secondaryColor: Colors.secondaryLabel
            linkColor: Colors.accentBlue
            codeBackground: Qt.rgba(0.5, 0.5, 0.5, Colors.dark ? 0.22 : 0.1)
            inlineCodeBackground: Qt.rgba(0.5, 0.5, 0.5, Colors.dark ? 0.3 : 0.15)
            selectionColor: Qt.rgba(Colors.accentBlue.r, Colors.accentBlue.g, Colors.accentBlue.b, 0.3)
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: bubbleView.openContextMenu()
        }
        TapHandler {
            acceptedDevices: PointerDevice.TouchScreen
            onLongPressed: bubbleView.openContextMenu()
        }

    }

    ToolButton {
        id: optionsButton
        objectName: "optionsButton"
        visible: bubbleView.isResponse
        enabled: visible
        x: bubbleView.width - width - 8
        y: 13
        Accessible.name: "Options"
        ToolTip.text: "Options"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        onClicked: bubbleView.openOptionsMenu()
        background: Rectangle {
            radius: width / 2
            color: optionsButton.hovered ? Colors.secondarySystemBackground : "transparent"
        }
        contentItem: SymbolImage {
            name: "ellipsis.circle"
            imageScale: "large"
            color: bubbleView.tintColor
        }
    }

    QtObject {
        id: popups
        property BubbleOptionsMenu contextMenu: null
        property BubbleOptionsMenu optionsMenu: null
        property SharePopup sharePopup: null
    }

    // The file's components are bound to it, so the menus read the bubble's ids typed; they are
    // made with createObject, since Qt 6.4's Loader refuses a bound component.
    Component {
        id: menuComponent
        BubbleOptionsMenu {
            actions: bubbleView.actions
            isResponse: bubbleView.isResponse
            bubbleId: bubbleView.bubbleId
            message: markdown
            onShareRequested: bubbleView.openSharePopup()
        }
    }

    Component {
        id: sharePopupComponent
        SharePopup {
            actions: bubbleView.actions
            message: markdown
            parent: body
            x: body.width - width - 8
            y: 8
        }
    }
}
