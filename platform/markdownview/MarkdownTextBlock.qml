import QtQuick
import Penmoria.Markdown

// Paragraphs, headings and tables: one selectable rich text each.
MarkdownBlockFrame {
    id: block
    objectName: "textBlock"

    required property int blockType
    required property string richText
    required property int headingLevel

    readonly property real headingScale: headingLevel === 1 ? 1.5 : headingLevel === 2 ? 1.3
                                                              : headingLevel === 3 ? 1.15 : 1
    contentHeight: text.implicitHeight
    firstBaseline: text.firstBaseline

    MarkdownBlockText {
        id: text
        objectName: "blockText"
        view: block.view
        width: parent.width
        text: block.richText
        color: block.view.textColor
        font.family: block.view.font.family
        font.pixelSize: block.view.font.pixelSize * block.headingScale
        font.weight: block.blockType === MarkdownBlockTypes.BlockType.heading ? Font.Bold : block.view.font.weight
    }
}
