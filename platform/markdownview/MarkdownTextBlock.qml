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
    contentHeight: edit.implicitHeight
    firstBaseline: edit.y + edit.topPadding + (edit.lineCount > 0 ? edit.font.pixelSize * 0.95 : 0)

    MarkdownTextEdit {
        id: edit
        objectName: "blockText"
        view: block.view
        width: parent.width
        text: block.richText
        font.pixelSize: block.view.font.pixelSize * block.headingScale
        font.weight: block.blockType === MarkdownBlockTypes.BlockType.heading ? Font.Bold : block.view.font.weight
    }
}
