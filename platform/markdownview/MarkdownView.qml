pragma ComponentBehavior: Bound
import QtQuick
import Penmoria.Markdown

// A message's Markdown drawn as native blocks: set `text` and the base style. Each row of the
// block model is one MarkdownBlockItem, which follows the style itself.
MarkdownItem {
    id: markdownView

    readonly property int count: blockRows.count
    readonly property MarkdownBlockItem lastBlock: blockRows.lastBlock

    implicitHeight: column.implicitHeight - (lastBlock ? lastBlock.spaceDroppedWhenLast : 0)
    codeLineSpacing: codePixelSize * 0.225
    tableBorderColor: Qt.rgba(secondaryColor.r, secondaryColor.g, secondaryColor.b, 0.5)
    selectableText: Component {
        MarkdownTextEdit {}
    }

    // Builds the blocks of a changed text and places them now, not in the next polish.
    function layOutNow() {
        markdownView.ensurePolished()
        column.ensurePolished()
    }

    function itemAt(index: int): MarkdownBlockItem {
        return blockRows.itemAt(index)
    }

    CulledColumn {
        id: column
        width: markdownView.width
    }

    MarkdownBlockRows {
        id: blockRows
        view: markdownView
        column: column
    }
}
