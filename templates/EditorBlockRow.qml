import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// One block of the editor: a text card with its field, or a custom-input card; both with "Remove".
Rectangle {
    id: row

    required property int index
    required property CustomTemplateItem item
    required property bool isPlaceholder
    required property string content

    signal submitted()
    signal fieldFocused(int position)
    signal removeRequested(CustomTemplateItem item)

    readonly property alias field: field
    readonly property alias removeButton: removeButton

    function focusField() {
        field.forceActiveFocus()
    }

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: isPlaceholder ? Qt.rgba(Colors.accentBlue.r, Colors.accentBlue.g, Colors.accentBlue.b, 0.15)
                         : Colors.secondarySystemGroupedBackground

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 16
        spacing: row.isPlaceholder ? 8 : 16

        RowLayout {
            Layout.fillWidth: true
            SymbolImage {
                name: row.isPlaceholder ? "curlybraces" : "text.alignleft"
                color: Colors.accentBlue
            }
            ColumnLayout {
                spacing: 2
                Label {
                    text: row.isPlaceholder ? "Custom Input" : "Text"
                    font.pixelSize: Fonts.appBody.pixelSize
                    font.weight: Font.Bold
                    color: row.isPlaceholder ? Colors.accentBlue : Colors.label
                }
                Label {
                    visible: row.isPlaceholder
                    text: "Filled in when the prompt is used"
                    font.pixelSize: Fonts.appCaption.pixelSize
                    color: Colors.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: removeButton
                objectName: "removeButton"
                focusPolicy: Qt.StrongFocus
                Accessible.name: "Remove"
                onClicked: row.removeRequested(row.item)
                Keys.onReturnPressed: row.removeRequested(row.item)
                Keys.onEnterPressed: row.removeRequested(row.item)
                contentItem: SymbolImage {
                    name: "xmark.circle.fill"
                    color: Colors.placeholderText
                }
                background: Rectangle {
                    radius: width / 2
                    color: "transparent"
                    border.width: removeButton.visualFocus ? 2 : 0
                    border.color: Colors.accentBlue
                }
            }
        }
        Rectangle {
            visible: !row.isPlaceholder
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Colors.separator
        }
        TextArea {
            id: field
            objectName: "blockField"
            visible: !row.isPlaceholder
            enabled: !row.isPlaceholder
            Layout.fillWidth: true
            padding: 0
            placeholderText: "Enter static prompt text"
            placeholderTextColor: Colors.placeholderText
            wrapMode: TextArea.Wrap
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.Medium
            color: Colors.label
            background: null
            Accessible.name: placeholderText
            text: row.isPlaceholder ? "" : row.content
            onTextChanged: if (!row.isPlaceholder && row.item.content !== text) row.item.content = text
            onActiveFocusChanged: if (activeFocus) row.fieldFocused(row.index)
            // Enter submits the field; Shift+Enter adds a line.
            Keys.onReturnPressed: function(event) {
                if (event.modifiers & Qt.ShiftModifier)
                    event.accepted = false
                else
                    row.submitted()
            }
            Keys.onTabPressed: field.nextItemInFocusChain(true).forceActiveFocus()
            Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus()
        }
    }
}
