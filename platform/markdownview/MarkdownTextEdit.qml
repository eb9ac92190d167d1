import QtQuick
import Penmoria.Markdown

// Read-only rich text that can be selected and copied; links open in the browser.
TextEdit {
    id: edit

    required property MarkdownItem view

    textFormat: TextEdit.RichText
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    wrapMode: TextEdit.Wrap
    color: view.textColor
    selectionColor: view.selectionColor
    selectedTextColor: view.textColor
    font.family: view.font.family
    font.pixelSize: view.font.pixelSize
    font.weight: view.font.weight

    onLinkActivated: link => Qt.openUrlExternally(link)

    HoverHandler {
        cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
