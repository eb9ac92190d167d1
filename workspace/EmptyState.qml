pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Workspace

// The empty chat: "Ask anything", then a row of ten example cards and the refresh button. The row
// is wider than the window: faded edges and arrows show that it scrolls, and Tab or the arrow keys
// walk the cards, the row following the keyboard.
Column {
    id: emptyState

    required property WorkspaceCommands commands
    readonly property alias cardRepeater: cards
    readonly property alias exampleStrip: strip
    readonly property alias refreshButton: refresh
    readonly property alias scrollLeftButton: scrollLeft
    readonly property alias scrollRightButton: scrollRight
    readonly property real maxContentX: Math.max(0, strip.contentWidth - strip.width)
    readonly property bool moreBefore: strip.contentX > 1
    readonly property bool moreAfter: strip.contentX < maxContentX - 1

    topPadding: 16
    bottomPadding: 16

    EmptyContentView {
        width: parent.width
        title: "Ask anything"
        message: "I can help you write, explain, translate, and create."
        image: "bubble.circle.fill"
        imageSize: 115
    }

    Item {
        width: parent.width
        height: strip.height

        Flickable {
            id: strip
            width: parent.width
            height: row.height + 8
            contentWidth: row.width
            contentHeight: row.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            NumberAnimation on contentX {
                id: pageAnimation
                running: false
                duration: 180
                easing.type: Easing.OutCubic
            }

            Row {
                id: row
                y: 8
                spacing: 10
                leftPadding: 16
                rightPadding: 16

                Repeater {
                    id: cards
                    model: emptyState.commands.randomExamplePrompts
                    delegate: ExampleCard {
                        id: card
                        required property string modelData
                        required property int index
                        text: modelData
                        onClicked: emptyState.useCard(card, modelData)
                        onActiveFocusChanged: if (activeFocus) emptyState.reveal(card)
                        Keys.onLeftPressed: emptyState.focusCard(index - 1)
                        Keys.onRightPressed: emptyState.focusCard(index + 1)
                    }
                }

                AbstractButton {
                    id: refresh
                    objectName: "refreshExamplesButton"
                    Accessible.name: "Refresh"
                    padding: 16
                    // Like the cards: reached with Tab, a click leaves the keyboard where it was.
                    focusPolicy: Qt.TabFocus
                    onClicked: emptyState.commands.shuffleExamplePrompts()
                    onActiveFocusChanged: if (activeFocus) emptyState.reveal(refresh)
                    Keys.onLeftPressed: emptyState.focusCard(cards.count - 1)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    contentItem: SymbolImage {
                        name: "arrow.2.circlepath"
                        imageScale: "large"
                        color: Colors.secondaryLabel
                    }
                    background: Rectangle {
                        radius: 12
                        color: refresh.hovered ? Colors.tertiarySystemBackground : Colors.secondarySystemBackground
                        border.width: refresh.visualFocus ? 2 : 0
                        border.color: Colors.accentBlue
                    }
                }
            }
        }

        // The edges fade where more cards lie beyond them.
        Rectangle {
            objectName: "leadingFade"
            anchors.left: parent.left
            y: 8
            width: 48
            height: row.height
            visible: emptyState.moreBefore
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Colors.systemBackground }
                GradientStop { position: 1; color: emptyState.clear(Colors.systemBackground) }
            }
        }
        Rectangle {
            objectName: "trailingFade"
            anchors.right: parent.right
            y: 8
            width: 48
            height: row.height
            visible: emptyState.moreAfter
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: emptyState.clear(Colors.systemBackground) }
                GradientStop { position: 1; color: Colors.systemBackground }
            }
        }

        StripScrollButton {
            id: scrollLeft
            objectName: "scrollExamplesLeft"
            Accessible.name: "Scroll Left"
            symbol: "chevron.left"
            x: 6
            y: 8 + (row.height - height) / 2
            visible: emptyState.moreBefore
            onClicked: emptyState.scrollBy(-1)
        }
        StripScrollButton {
            id: scrollRight
            objectName: "scrollExamplesRight"
            Accessible.name: "Scroll Right"
            symbol: "chevron.right"
            x: parent.width - width - 6
            y: 8 + (row.height - height) / 2
            visible: emptyState.moreAfter
            onClicked: emptyState.scrollBy(1)
        }
    }

    // Vertical wheel turns scroll the strip sideways.
    WheelHandler {
        target: null
        parent: strip
        orientation: Qt.Vertical
        acceptedDevices: PointerDevice.Mouse
        onWheel: event => strip.contentX = Math.max(0, Math.min(emptyState.maxContentX,
                                                                 strip.contentX - event.angleDelta.y))
    }

    function clear(color: color): color {
        return Qt.rgba(color.r, color.g, color.b, 0)
    }

    // A page of cards to one side, keeping a card's width of overlap.
    function scrollBy(direction: int) {
        const step = Math.max(strip.width - 185, 185)
        pageAnimation.stop()
        pageAnimation.to = Math.max(0, Math.min(maxContentX, strip.contentX + direction * step))
        pageAnimation.start()
    }

    // Scrolls the strip so that `item` and the space around it are in view.
    function reveal(item: Item) {
        pageAnimation.stop()
        const margin = 48
        const left = item.x - margin
        const right = item.x + item.width + margin
        if (left < strip.contentX)
            strip.contentX = Math.max(0, left)
        else if (right > strip.contentX + strip.width)
            strip.contentX = Math.min(maxContentX, right - strip.width)
    }

    function focusCard(index: int) {
        if (index >= cards.count)
            refresh.forceActiveFocus(Qt.TabFocusReason)
        else if (index >= 0)
            cards.itemAt(index).forceActiveFocus(Qt.TabFocusReason)
    }

    // A card fills the prompt; one chosen from the keyboard hands the keyboard to the prompt field,
    // so typing goes on there.
    function useCard(card: Item, text: string) {
        const fromKeyboard = card.activeFocus
        commands.useExamplePrompt(text)
        if (fromKeyboard)
            commands.focusPromptIfIdle()
    }
}
