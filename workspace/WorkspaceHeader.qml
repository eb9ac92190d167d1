import QtQuick
import QtQuick.Controls.Basic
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

    // The title stands in the middle of the bar, between buttons of the same width at its edges.
    // Placed by anchors: a layout here loaded the layouts module with the first screen.
    ToolbarIconButton {
        objectName: "settingsButton"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        title: "Settings"
        symbol: "gearshape"
        onClicked: bar.vm.settingsViewPresented = true
    }

    // Centred on whole pixels, as a layout placed it.
    ToolButton {
        id: titleButton
        objectName: "titleButton"
        x: Math.round((parent.width - implicitWidth) / 2)
        y: Math.round((parent.height - implicitHeight) / 2)
        width: Math.round((parent.width + implicitWidth) / 2) - x
        height: Math.round((parent.height + implicitHeight) / 2) - y
        Accessible.name: "Penmoria"
        onClicked: bar.makeTitleMenu().open()
        background: Rectangle {
            radius: 8
            color: titleButton.hovered || (bar.titleMenu?.visible ?? false) ? Colors.secondarySystemBackground : "transparent"
        }
        contentItem: TitleContent {}
    }

    ToolbarIconButton {
        objectName: "historyButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        title: "Chat History"
        symbol: "text.bubble"
        onClicked: bar.vm.historyViewPresented = true
    }

    // The title and its chevron on whole pixels, as a layout placed them: the glyphs fall on the same
    // pixels. A component of its own, since ids inside a control's deferred content item are not.
    component TitleContent: Item {
        implicitWidth: titleLabel.implicitWidth + 4 + chevron.implicitWidth
        implicitHeight: Math.max(titleLabel.implicitHeight, chevron.implicitHeight)
        Label {
            id: titleLabel
            y: Math.round((parent.height - height) / 2)
            text: "Penmoria"
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.DemiBold
            color: Colors.label
        }
        SymbolImage {
            id: chevron
            x: Math.ceil(titleLabel.implicitWidth) + 4
            y: Math.round((parent.height - height) / 2)
            name: "chevron.down"
            imageScale: "small"
            color: Colors.secondaryLabel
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
