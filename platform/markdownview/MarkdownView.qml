pragma ComponentBehavior: Bound
import QtQuick
import Penmoria.Markdown
import Qt.labs.qmlmodels

// A message's Markdown drawn as native blocks. Set `text` and the base style; every block kind has
// its own delegate.
MarkdownItem {
    id: markdownView

    readonly property int count: blockRepeater.count
    property MarkdownBlockFrame lastBlock: null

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
        lastBlock = blockRepeater.count > 0 ? blockRepeater.itemAt(blockRepeater.count - 1) as MarkdownBlockFrame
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
            delegate: DelegateChooser {
                role: "blockType"
                DelegateChoice {
                    roleValue: MarkdownBlockTypes.BlockType.paragraph
                    MarkdownTextBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: MarkdownBlockTypes.BlockType.heading
                    MarkdownTextBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: MarkdownBlockTypes.BlockType.codeBlock
                    MarkdownCodeBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: MarkdownBlockTypes.BlockType.table
                    MarkdownTextBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: MarkdownBlockTypes.BlockType.rule
                    MarkdownRuleBlock { view: markdownView }
                }
            }
        }
    }
}
