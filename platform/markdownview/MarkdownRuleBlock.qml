import QtQuick
import Penmoria.Markdown

MarkdownBlockFrame {
    id: block
    objectName: "ruleBlock"

    contentHeight: 17

    Rectangle {
        y: 8
        width: parent.width
        height: 1
        color: block.view.secondaryColor
        opacity: 0.5
    }
}
