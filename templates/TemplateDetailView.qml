import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// The fill-in screen: fixed text as text and each blank as a field, in order. "Generate" joins them
// into the prompt; the title menu renames or deletes a custom template. The bar at the bottom
// closes the keyboard and moves between the blanks; Escape or the back button returns.
FocusScope {
    id: root

    required property TemplateDetailVM model

    signal generated(string prompt)
    signal backRequested()

    // The position of the blank whose field has the keyboard focus; -1 for none.
    property int focusField: -1
    readonly property alias blocks: blocks
    readonly property alias generateButton: generateButton
    readonly property alias backButton: backButton
    readonly property alias titleButton: titleButton
    readonly property alias titleMenu: titleButton.menu
    readonly property alias renameDialog: renameDialog
    readonly property alias deleteAlert: deleteAlert
    readonly property alias previousButton: previousButton
    readonly property alias nextButton: nextButton
    readonly property alias closeKeyboardButton: closeKeyboardButton

    // Focuses the field of the blank at `position`; any other position leaves no field focused.
    function setFocusField(position: int) {
        const row = blocks.itemAt(position) as TemplateBlockRow
        if (row && row.isPlaceholder) {
            focusField = position
            row.focusField()
        } else {
            closeKeyboard()
        }
    }

    function noteFocus(position: int) {
        focusField = position
    }

    function closeKeyboard() {
        focusField = -1
        noField.forceActiveFocus()
    }

    // Holds the keyboard focus while no field has it, so Escape still reaches this screen.
    Item {
        id: noField
        objectName: "noField"
    }

    function generate() {
        root.generated(model.generate())
    }

    Keys.onEscapePressed: root.backRequested()

    Component.onCompleted: {
        const first = model.loadTemplate()
        if (model.items.count > 0) {
            firstFocus.position = first
            firstFocus.start()
        }
    }
    Timer {
        id: firstFocus
        property int position: -1
        interval: 100
        onTriggered: root.setFocusField(position)
    }
    Connections {
        target: root.model
        function onDeleted() { root.backRequested() }
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.systemGroupedBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            TemplateBarButton {
                id: backButton
                objectName: "backButton"
                title: "Choose Template"
                symbol: "chevron.left"
                onClicked: root.backRequested()
            }
            Item { Layout.fillWidth: true }
            TemplateTitleButton {
                id: titleButton
                objectName: "titleButton"
                title: root.model.title
                MenuEntry {
                    objectName: "systemTemplate"
                    text: "System Template"
                    shown: !root.model.isCustom
                    enabled: false
                }
                MenuEntry {
                    objectName: "renameEntry"
                    text: "Rename"
                    symbol: "pencil.and.outline"
                    shown: root.model.isCustom
                    enabled: root.model.isCustom
                    onTriggered: renameDialog.show(root.model.title)
                }
                MenuEntry {
                    objectName: "deleteEntry"
                    text: "Delete"
                    symbol: "trash"
                    destructive: true
                    shown: root.model.isCustom
                    enabled: root.model.isCustom
                    onTriggered: deleteAlert.presented = true
                }
            }
            Item { Layout.fillWidth: true }
            TemplateBarButton {
                id: generateButton
                objectName: "generateButton"
                title: "Generate"
                symbol: "arrow.up.circle.fill"
                labelColor: root.model.hasEmptyInput ? Colors.placeholderText : Colors.accentBlue
                enabled: !root.model.hasEmptyInput
                onClicked: root.generate()
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 20

                Item { Layout.preferredHeight: 0 }
                Repeater {
                    id: blocks
                    model: root.model.items
                    TemplateBlockRow {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                    }
                    onItemAdded: function(index, item) {
                        const row = item as TemplateBlockRow
                        row.submitted.connect(root.closeKeyboard)
                        row.fieldFocused.connect(root.noteFocus)
                    }
                }
                Label {
                    objectName: "formattedPrompt"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: root.model.formattedPrompt
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    visible: text !== ""
                    color: Colors.label
                }
            }
        }

        // The bar above the keyboard.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            TemplateBarButton {
                id: closeKeyboardButton
                objectName: "closeKeyboardButton"
                title: "Close Keyboard"
                symbol: "keyboard.chevron.compact.down"
                focusPolicy: Qt.TabFocus
                onClicked: root.closeKeyboard()
            }
            Item { Layout.fillWidth: true }
            TemplateBarButton {
                id: previousButton
                objectName: "previousButton"
                title: "Previous Custom Input"
                symbol: "chevron.up"
                focusPolicy: Qt.TabFocus
                onClicked: root.setFocusField(root.model.previousInputIndex(root.focusField))
            }
            TemplateBarButton {
                id: nextButton
                objectName: "nextButton"
                title: "Next Custom Input"
                symbol: "chevron.down"
                focusPolicy: Qt.TabFocus
                onClicked: root.setFocusField(root.model.nextInputIndex(root.focusField))
            }
        }
    }

    TemplateRenameDialog {
        id: renameDialog
        onRenamed: function(title) { root.model.title = title }
    }

    AlertDialog {
        id: deleteAlert
        objectName: "deleteAlert"
        presented: false
        title: "Delete"
        message: "This template will be deleted."
        actionText: "Delete"
        destructive: true
        onDismissed: presented = false
        onAction: root.model.deleteTemplate()
    }
}
