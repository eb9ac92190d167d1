import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// The template editor: the title (renamed from its menu), the blocks in order with the add menu
// under them, and the preview of the template with each blank in bold. "Done" saves one new
// template; "Close" discards everything.
FocusScope {
    id: root

    // A new editor state for each presentation.
    readonly property NewTemplateVM model: NewTemplateVM {}

    signal dismiss()

    // The position of the text block whose field has the keyboard focus; -1 for none.
    property int focusField: -1
    readonly property alias blocks: blocks
    readonly property alias doneButton: doneButton
    readonly property alias closeButton: closeButton
    readonly property alias titleButton: titleButton
    readonly property alias titleMenu: titleButton.menu
    readonly property alias renameDialog: renameDialog
    readonly property alias addMenuButton: addMenuButton
    readonly property alias addMenu: addMenu
    readonly property alias preview: preview

    function setFocusField(position: int) {
        const row = blocks.itemAt(position) as EditorBlockRow
        if (row && !row.isPlaceholder) {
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

    function addTextBlock() {
        focusLater.position = model.addTextBlock()
        focusLater.start()
    }

    function addCustomInputBlock() {
        closeKeyboard()
        model.addCustomInputBlock()
    }

    function removeBlock(item: CustomTemplateItem) {
        closeKeyboard()
        removeLater.pending.push(item)
        removeLater.start()
    }

    // A new presentation: a fresh template, the keyboard on its first block.
    function restart() {
        focusLater.stop()
        removeLater.stop()
        removeLater.pending = []
        model.reset()
        focusFirstBlock()
    }

    function focusFirstBlock() {
        if (model.items.count === 1) {
            focusLater.position = 0
            focusLater.start()
        }
    }

    Keys.onEscapePressed: root.dismiss()
    Connections {
        target: root.model
        function onSaved() { root.dismiss() }
    }
    Component.onCompleted: focusFirstBlock()
    Timer {
        id: focusLater
        property int position: -1
        interval: 100
        onTriggered: root.setFocusField(position)
    }
    Timer {
        id: removeLater
        // Blocks whose removal is due; a block already gone reads as null.
        property var pending: []
        interval: 100
        onTriggered: {
            const due = pending
            pending = []
            for (let i = 0; i < due.length; ++i)
                root.model.removeItem(due[i])
        }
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
                id: closeButton
                objectName: "editorCloseButton"
                title: "Close"
                symbol: "xmark"
                labelColor: Colors.label
                onClicked: root.dismiss()
            }
            Item { Layout.fillWidth: true }
            TemplateTitleButton {
                id: titleButton
                objectName: "editorTitleButton"
                title: root.model.title
                MenuEntry {
                    objectName: "editorRenameEntry"
                    text: "Rename"
                    symbol: "pencil.and.outline"
                    onTriggered: renameDialog.show(root.model.title)
                }
            }
            Item { Layout.fillWidth: true }
            TemplateBarButton {
                id: doneButton
                objectName: "doneButton"
                title: "Done"
                symbol: "checkmark"
                labelColor: root.model.canSave ? Colors.accentBlue : Colors.placeholderText
                enabled: root.model.canSave
                onClicked: root.model.saveTemplate()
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

                EmptyContentView {
                    objectName: "noBlocks"
                    Layout.fillWidth: true
                    Layout.margins: 16
                    visible: root.model.items.count === 0
                    title: "No Prompt Blocks"
                    message: "Start building your template by adding text and custom input blocks."
                    image: "square.stack.3d.down.forward.fill"
                    imageSize: 75
                }
                Item { Layout.preferredHeight: 0 }
                Repeater {
                    id: blocks
                    model: root.model.items
                    EditorBlockRow {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                    }
                    onItemAdded: function(index, item) {
                        const row = item as EditorBlockRow
                        row.submitted.connect(root.closeKeyboard)
                        row.fieldFocused.connect(root.noteFocus)
                        row.removeRequested.connect(root.removeBlock)
                    }
                }
                Button {
                    id: addMenuButton
                    objectName: "addBlockButton"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 16
                    implicitHeight: 60
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Add Prompt Block"
                    onClicked: addMenu.open()
                    Keys.onReturnPressed: addMenu.open()
                    Keys.onEnterPressed: addMenu.open()
                    contentItem: Row {
                        spacing: 0
                        anchors.centerIn: parent
                        SymbolImage {
                            name: "plus"
                            imageScale: "large"
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: " Add Prompt Block"
                            font.pixelSize: Fonts.appBody.pixelSize
                            font.weight: Font.Bold
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Colors.accentBlue
                        border.width: addMenuButton.visualFocus ? 3 : 0
                        border.color: Colors.label
                    }
                    ThemedMenu {
                        id: addMenu
                        y: addMenuButton.height
                        MenuEntry {
                            objectName: "addTextEntry"
                            text: "Text"
                            symbol: "text.alignleft"
                            onTriggered: root.addTextBlock()
                        }
                        MenuEntry {
                            objectName: "addCustomInputEntry"
                            text: "Custom Input"
                            symbol: "curlybraces"
                            onTriggered: root.addCustomInputBlock()
                        }
                    }
                }
            }
        }

        // The preview, while the template has any text.
        Rectangle {
            id: preview
            objectName: "preview"
            Layout.fillWidth: true
            Layout.preferredHeight: previewColumn.implicitHeight + 32
            Layout.maximumHeight: root.height / 3
            visible: root.model.previewShown
            clip: true
            color: Colors.secondarySystemGroupedBackground
            Rectangle {
                width: parent.width
                height: 1
                color: Colors.separator
            }
            ColumnLayout {
                id: previewColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    text: "Preview"
                    font.pixelSize: Fonts.appTitle2.pixelSize
                    font.weight: Font.Bold
                    color: Colors.label
                }
                Label {
                    objectName: "previewText"
                    Layout.fillWidth: true
                    text: root.model.previewHtml
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    font.pixelSize: Fonts.appBody.pixelSize
                    color: Colors.secondaryLabel
                }
            }
        }

        // The bar above the keyboard.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            TemplateBarButton {
                objectName: "editorCloseKeyboardButton"
                title: "Close Keyboard"
                symbol: "keyboard.chevron.compact.down"
                focusPolicy: Qt.TabFocus
                onClicked: root.closeKeyboard()
            }
            Item { Layout.fillWidth: true }
        }
    }

    TemplateRenameDialog {
        id: renameDialog
        onRenamed: function(title) { root.model.title = title }
    }
}
