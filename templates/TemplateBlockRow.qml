import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Templates

// One block of the fill-in screen: fixed text on a card, or a blank as a growing field on an
// accent-tinted card.
Rectangle {
    id: row

    required property int index
    required property CustomTemplateItem item
    required property bool isPlaceholder
    required property string content

    signal submitted()
    signal fieldFocused(int position)

    readonly property alias field: field

    function focusField() {
        field.forceActiveFocus()
    }

    implicitHeight: (isPlaceholder ? field.implicitHeight : textLabel.implicitHeight) + 32
    radius: 12
    color: isPlaceholder ? Qt.rgba(Colors.accentBlue.r, Colors.accentBlue.g, Colors.accentBlue.b, 0.15)
                         : Colors.secondarySystemGroupedBackground

    Label {
        id: textLabel
        objectName: "blockText"
        visible: !row.isPlaceholder
        anchors.fill: parent
        anchors.margins: 16
        text: row.content
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Fonts.appBody
        color: Colors.label
    }

    TextArea {
        id: field
        objectName: "blankField"
        visible: row.isPlaceholder
        enabled: row.isPlaceholder
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 16
        padding: 0
        placeholderText: "Input"
        placeholderTextColor: Colors.placeholderText
        wrapMode: TextArea.Wrap
        font.pixelSize: Fonts.appBody.pixelSize
        font.weight: Font.Medium
        color: Colors.accentBlue
        background: null
        Accessible.name: placeholderText
        text: row.content
        onTextChanged: if (row.item.content !== text) row.item.content = text
        onActiveFocusChanged: if (activeFocus) row.fieldFocused(row.index)
        // Enter submits the field; Shift+Enter adds a line.
        Keys.onReturnPressed: function(event) {
            if (event.modifiers & Qt.ShiftModifier)
                event.accepted = false
            else
                row.submitted()
        }
        Keys.onEnterPressed: row.submitted()
        // Tab moves on instead of typing a tab.
        Keys.onTabPressed: field.nextItemInFocusChain(true).forceActiveFocus()
        Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus()
    }
}
