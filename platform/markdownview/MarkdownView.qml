import QtQuick
import Penmoria.Markdown
import Qt.labs.qmlmodels

// A message's Markdown drawn as native blocks. Set `text` and the base style; every block kind has
// its own delegate.
MarkdownItem {
    id: markdownView

    property color textColor: "black"
    property font font: Qt.font({ pixelSize: 17 })
    property string monospaceFamily: "monospace"
    property color secondaryColor: Qt.rgba(0.5, 0.5, 0.5, 1)
    property color codeBackground: Qt.rgba(0.5, 0.5, 0.5, 0.12)
    property color selectionColor: Qt.rgba(0.04, 0.52, 1, 0.35)
    readonly property real codePixelSize: font.pixelSize * 0.85
    readonly property int count: blockRepeater.count
    property Item lastBlock: null

    implicitHeight: column.implicitHeight - (lastBlock ? lastBlock.spaceDroppedWhenLast : 0)
    codeLineSpacing: codePixelSize * 0.225
    tableBorderColor: Qt.rgba(secondaryColor.r, secondaryColor.g, secondaryColor.b, 0.5)

    Connections {
        target: markdownView.blocks
        function onParsed() { markdownView.findLastBlock() }
    }

    function findLastBlock() {
        lastBlock = blockRepeater.count > 0 ? blockRepeater.itemAt(blockRepeater.count - 1) : null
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
                    roleValue: 0 // paragraph
                    MarkdownTextBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: 1 // heading
                    MarkdownTextBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: 2 // code block
                    MarkdownCodeBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: 3 // table
                    MarkdownTextBlock { view: markdownView }
                }
                DelegateChoice {
                    roleValue: 4 // rule
                    MarkdownRuleBlock { view: markdownView }
                }
            }
        }
    }
}
