import QtQuick
import Penmoria.Markdown

// A code block: monospaced at 0.85 em with extra line spacing, wrapping at the bubble's width
// (no horizontal scrolling), nothing above and 16 points below.
MarkdownBlockFrame {
    id: block
    objectName: "codeBlock"

    required property string richText
    required property string language

    spaceBelow: 16
    spaceDroppedWhenLast: 0
    contentHeight: background.height
    firstBaseline: edit.y + edit.firstBaseline

    Rectangle {
        id: background
        objectName: "codeBackground"
        width: parent.width
        height: edit.implicitHeight + 2 * edit.y
        radius: 8
        color: block.view.codeBackground

        MarkdownBlockText {
            id: edit
            objectName: "blockText"
            view: block.view
            x: 12
            y: 10
            width: parent.width - 2 * x
            text: block.richText
            color: block.view.textColor
            font.family: block.view.monospaceFamily
            font.pixelSize: block.view.codePixelSize
            font.weight: Font.Normal
        }
    }
}
