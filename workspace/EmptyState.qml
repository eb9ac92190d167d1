import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Workspace

// The empty chat: "Ask anything", then a row of ten example cards and the refresh button.
Column {
    id: emptyState

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property alias cardRepeater: cards
    readonly property alias exampleStrip: strip

    topPadding: 16
    bottomPadding: 16

    EmptyContentView {
        width: parent.width
        title: "Ask anything"
        message: "I can help you write, explain, translate, and create."
        image: "bubble.circle.fill"
        imageSize: 115
    }

    Flickable {
        id: strip
        width: parent.width
        height: row.height + 8
        contentWidth: row.width
        contentHeight: row.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            y: 8
            spacing: 10
            leftPadding: 16
            rightPadding: 16

            Repeater {
                id: cards
                model: emptyState.view.randomExamplePrompts
                delegate: ExampleCard {
                    required property string modelData
                    text: modelData
                    onClicked: emptyState.view.useExamplePrompt(modelData)
                }
            }

            AbstractButton {
                id: refresh
                objectName: "refreshExamplesButton"
                Accessible.name: "Refresh"
                padding: 16
                onClicked: emptyState.view.shuffleExamplePrompts()
                contentItem: SymbolImage {
                    name: "arrow.2.circlepath"
                    imageScale: "large"
                    weight: Font.Medium
                    color: Colors.secondaryLabel
                }
                background: Rectangle {
                    radius: 12
                    color: refresh.hovered ? Colors.tertiarySystemBackground : Colors.secondarySystemBackground
                }
            }
        }
    }

    // Vertical wheel turns scroll the strip sideways.
    WheelHandler {
        target: null
        parent: strip
        orientation: Qt.Vertical
        acceptedDevices: PointerDevice.Mouse
        onWheel: event => strip.contentX = Math.max(0, Math.min(strip.contentWidth - strip.width,
                                                                 strip.contentX - event.angleDelta.y))
    }
}
