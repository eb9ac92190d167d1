pragma ComponentBehavior: Bound
import QtQuick
import Penmoria.Markdown

// A message's Markdown drawn as native blocks: set `text` and the base style. Each row of the
// block model is one MarkdownBlockItem, which follows the style itself.
MarkdownItem {
    id: markdownView

    readonly property int count: blockRepeater.count
    property MarkdownBlockItem lastBlock: null

    implicitHeight: column.implicitHeight - (lastBlock ? lastBlock.spaceDroppedWhenLast : 0)
    codeLineSpacing: codePixelSize * 0.225
    tableBorderColor: Qt.rgba(secondaryColor.r, secondaryColor.g, secondaryColor.b, 0.5)
    selectableText: Component {
        MarkdownTextEdit {}
    }

    Connections {
        target: markdownView.blocks
        function onParsed() { markdownView.findLastBlock() }
    }

    // Builds the blocks of a changed text and places them now, not in the next polish.
    function layOutNow() {
        markdownView.ensurePolished()
        column.ensurePolished()
    }

    function findLastBlock() {
        lastBlock = blockRepeater.count > 0 ? blockRepeater.itemAt(blockRepeater.count - 1) as MarkdownBlockItem
                                            : null
    }

    CulledColumn {
        id: column
        width: markdownView.width

        Repeater {
            id: blockRepeater
            model: markdownView.blocks
            onItemAdded: markdownView.findLastBlock()
            onItemRemoved: markdownView.findLastBlock()
            delegate: MarkdownBlockItem {
                view: markdownView
                Accessible.role: Accessible.StaticText
                Accessible.name: plainText
            }
        }
    }
}
