import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Penmoria.Core
import Penmoria.Workspace

// The rounded input area at the bottom: the prompt field (growing to ten lines) and one row of
// controls — attach menu, Search, Templates, AI Models, Close Keyboard — and the send/stop button.
Item {
    id: bar

    required property PenmoriaVM vm
    required property WorkspaceCommands commands
    readonly property bool promptFocused: promptField.activeFocus
    readonly property alias promptField: promptField
    readonly property alias submitButton: submitButton
    // Made at its first opening, by address, so that the menus' types load only then; null before.
    property T.Menu attachMenu: null
    readonly property real maxContentWidth: 860

    implicitHeight: panel.height + 20

    // The translucent system background the list scrolls under.
    Rectangle {
        anchors.fill: parent
        color: Colors.systemBackground
        opacity: 0.95
    }

    Rectangle {
        id: panel
        objectName: "inputPanel"
        width: Math.min(bar.width, bar.maxContentWidth) - 20
        x: (bar.width - width) / 2
        y: 10
        height: column.implicitHeight + 2 * 14
        radius: 16
        color: Colors.secondarySystemBackground
        border.width: 1
        border.color: Qt.rgba(Colors.placeholderText.r, Colors.placeholderText.g, Colors.placeholderText.b,
                              Colors.placeholderText.a * 0.5)

        // A tap that no control takes puts the keyboard focus into the field.
        MouseArea {
            anchors.fill: parent
            onClicked: bar.commands.focusPromptIfIdle()
        }

        // Placed by positioners and anchors: a layout here loaded the layouts module with the first
        // screen.
        Column {
            id: column
            x: 14
            y: 14
            width: parent.width - 2 * 14
            spacing: 16

            ScrollView {
                id: promptScroll
                width: parent.width
                height: Math.min(promptField.implicitHeight, promptField.maxVisibleHeight)
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextArea {
                    id: promptField
                    objectName: "promptField"
                    readonly property real maxVisibleHeight: fieldMetrics.lineSpacing * 10 + topPadding + bottomPadding

                    text: bar.vm.prompt
                    onTextChanged: if (bar.vm.prompt !== text) bar.vm.prompt = text
                    placeholderText: bar.vm.searchEnabled ? "Search the web" : "Ask anything"
                    placeholderTextColor: Colors.placeholderText
                    enabled: !bar.vm.isLoading
                    wrapMode: TextArea.Wrap
                    font: Fonts.appBody
                    color: Colors.label
                    selectionColor: Qt.rgba(Colors.accentBlue.r, Colors.accentBlue.g, Colors.accentBlue.b, 0.35)
                    selectedTextColor: Colors.label
                    padding: 0
                    background: null
                    Accessible.name: placeholderText

                    FontMetrics {
                        id: fieldMetrics
                        font: promptField.font
                    }
                }
            }

            Item {
                width: parent.width
                height: Math.max(controls.height, submitButton.height)

                Row {
                    id: controls
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16

                    BarIconButton {
                        id: addButton
                        objectName: "addButton"
                        title: "Add"
                        symbol: "plus"
                        onClicked: bar.makeAttachMenu(addButton).open()
                    }
                    BarIconButton {
                        objectName: "searchButton"
                        title: "Search"
                        symbol: "globe"
                        symbolColor: bar.vm.searchEnabled ? Colors.accentBlue : Colors.secondaryLabel
                        onClicked: bar.commands.toggleSearch()
                    }
                    BarIconButton {
                        objectName: "templatesButton"
                        title: "Templates"
                        symbol: "text.insert"
                        onClicked: bar.commands.openTemplates()
                    }
                    BarIconButton {
                        objectName: "modelsButton"
                        title: "AI Models"
                        symbol: "brain"
                        onClicked: bar.commands.presentModels()
                    }
                    BarIconButton {
                        objectName: "closeKeyboardButton"
                        title: "Close Keyboard"
                        symbol: "keyboard.chevron.compact.down"
                        visible: bar.promptFocused
                        focusPolicy: Qt.NoFocus
                        onClicked: bar.commands.closeKeyboard()
                    }
                }

                SubmitButton {
                    id: submitButton
                    vm: bar.vm
                    onClicked: bar.commands.submitOrStop()
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                }
            }
        }
    }

    function setPromptFocused(focused: bool) {
        if (focused)
            promptField.forceActiveFocus()
        else if (promptField.activeFocus)
            bar.forceActiveFocus()
    }

    function makeAttachMenu(button: Item): T.Menu {
        if (!attachMenu) {
            const component = Qt.createComponent(Qt.resolvedUrl("AttachMenu.qml"))
            attachMenu = component.createObject(button, { vm: vm, commands: commands }) as T.Menu
            if (!attachMenu)
                console.warn(component.errorString())
        }
        return attachMenu
    }
}
