import QtQuick
import Penmoria.Markdown

// A block's text made selectable: laid over the block's text while the user selects or clicks in
// it, with the same text, font and colour. Links open in the browser.
TextEdit {
    id: edit

    required property MarkdownBlockItem block

    width: block.textRect.width
    textFormat: TextEdit.RichText
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    wrapMode: TextEdit.Wrap
    text: block.richText
    font: block.font
    color: block.color
    selectionColor: block.view ? block.view.selectionColor : "transparent"
    selectedTextColor: block.color

    onLinkActivated: link => Qt.openUrlExternally(link)

    HoverHandler {
        cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
