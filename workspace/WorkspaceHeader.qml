import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Penmoria.Core
import Penmoria.Workspace

// The navigation bar: "Settings" at the leading edge, the inline title "Penmoria" that opens the
// title menu, and "Chat History" at the trailing edge. The toolbar buttons give no haptic and leave
// the keyboard focus alone.
ToolBar {
    id: bar

    required property PenmoriaVM vm
    required property WorkspaceCommands commands
    // Made at its first opening, by address, so that the menus' types load only then; null before.
    property T.Menu titleMenu: null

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
            onClicked: bar.makeTitleMenu().open()
            background: Rectangle {
                radius: 8
                color: titleButton.hovered || (bar.titleMenu?.visible ?? false) ? Colors.secondarySystemBackground : "transparent"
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
        }

        Item { Layout.fillWidth: true }

        ToolbarIconButton {
            objectName: "historyButton"
            title: "Chat History"
            symbol: "text.bubble"
            onClicked: bar.vm.historyViewPresented = true
        }
    }

    function makeTitleMenu(): T.Menu {
        if (!titleMenu) {
            const component = Qt.createComponent(Qt.resolvedUrl("TitleMenu.qml"))
            titleMenu = component.createObject(titleButton, { vm: vm, commands: commands }) as T.Menu
            if (!titleMenu)
                console.warn(component.errorString())
        }
        return titleMenu
    }
}
