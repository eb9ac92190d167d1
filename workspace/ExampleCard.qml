import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// One example prompt: its text in full, never cut, in a card 185 points wide.
AbstractButton {
    id: card

    objectName: "exampleCard"
    width: 185
    padding: 16
    Accessible.name: text
    // A click fills the prompt; the prompt field keeps the keyboard so typing goes on there.
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: card.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        font.pixelSize: Fonts.appSubheadline.pixelSize
        color: Colors.secondaryLabel
    }
    background: Rectangle {
        radius: 12
        color: card.hovered ? Colors.tertiarySystemBackground : Colors.secondarySystemBackground
        border.width: card.visualFocus ? 2 : 0
        border.color: Colors.accentBlue
    }
}
