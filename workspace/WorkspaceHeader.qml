import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Workspace

// The navigation bar: "Settings" at the leading edge, the inline title "Penmoria" that opens the
// title menu, and "Chat History" at the trailing edge. The toolbar buttons give no haptic and leave
// the keyboard focus alone.
ToolBar {
    id: bar

    required property PenmoriaVM vm
    required property WorkspaceCommands commands
    readonly property alias titleMenu: titleMenu

    implicitHeight: 52
    background: Rectangle {
        color: Colors.systemBackground
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Colors.separator
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8

        ToolbarIconButton {
            objectName: "settingsButton"
            title: "Settings"
            symbol: "gearshape"
            onClicked: bar.vm.settingsViewPresented = true
        }

        Item { Layout.fillWidth: true }

        ToolButton {
            id: titleButton
            objectName: "titleButton"
            Accessible.name: "Penmoria"
            onClicked: titleMenu.open()
            background: Rectangle {
                radius: 8
                color: titleButton.hovered || titleMenu.visible ? Colors.secondarySystemBackground : "transparent"
            }
            contentItem: RowLayout {
                spacing: 4
                Label {
                    text: "Penmoria"
                    font.pixelSize: Fonts.appBody.pixelSize
                    font.weight: Font.DemiBold
                    color: Colors.label
                }
                SymbolImage {
                    name: "chevron.down"
                    imageScale: "small"
                    color: Colors.secondaryLabel
                }
            }

            TitleMenu {
                id: titleMenu
                vm: bar.vm
                commands: bar.commands
                y: titleButton.height + 4
                x: (titleButton.width - width) / 2
            }
        }

        Item { Layout.fillWidth: true }

        ToolbarIconButton {
            objectName: "historyButton"
            title: "Chat History"
            symbol: "text.bubble"
            onClicked: bar.vm.historyViewPresented = true
        }
    }
}
