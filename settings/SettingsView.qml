import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// The settings screen: age level, the model and voice pickers, haptics and the bubble colour; the
// support screen, the store pages and the maker's pages; the sync state; the about block. Every
// choice is written at once. The model picker, the voice picker and the support screen are sheets
// of this screen.
Page {
    id: view

    readonly property SettingsVM model: vm
    readonly property alias bar: bar
    readonly property alias ageLevelMenu: ageLevelMenu
    readonly property alias bubbleColorMenu: bubbleColorMenu
    readonly property alias shareMenu: shareMenu
    readonly property alias hapticsSwitch: hapticsSwitch
    readonly property alias modelsSheet: modelsSheet
    readonly property alias voicesSheet: voicesSheet
    readonly property alias supportSheet: supportSheet
    readonly property alias cloudSyncCell: cloudSyncCell

    signal dismiss()

    SettingsVM { id: vm }

    background: Rectangle { color: Colors.systemGroupedBackground }

    header: SheetBar {
        id: bar
        title: "Settings"
        onCloseClicked: view.dismiss()
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flickable.width - 32
            spacing: 0

            SectionHeader { text: "General" }
            SettingRow {
                id: ageLevelRow
                objectName: "ageLevelRow"
                Layout.fillWidth: true
                text: "Age Level"
                image: "person"
                showChevron: false
                value: vm.selectedAgeLevel
                onClicked: ageLevelMenu.popup(ageLevelRow, ageLevelRow.width - ageLevelMenu.width, ageLevelRow.height)
            }
            SettingRow {
                objectName: "modelsRow"
                Layout.fillWidth: true
                text: "AI Models"
                image: "brain"
                onClicked: vm.modelsViewPresented = true
            }
            SettingRow {
                objectName: "voicesRow"
                Layout.fillWidth: true
                text: "Voices"
                image: "rectangle.3.group.bubble.left"
                onClicked: vm.voicesViewPresented = true
            }
            SettingRow {
                objectName: "hapticsRow"
                Layout.fillWidth: true
                text: "Haptics"
                image: "waveform"
                showChevron: false
                // The whole row toggles, as the switch does; the row takes the keyboard.
                onClicked: vm.hapticsEnabled = !vm.hapticsEnabled
                Switch {
                    id: hapticsSwitch
                    objectName: "hapticsSwitch"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Haptics"
                    focusPolicy: Qt.NoFocus
                    checked: vm.hapticsEnabled
                    onToggled: {
                        vm.hapticsEnabled = checked
                        checked = Qt.binding(() => vm.hapticsEnabled)
                    }
                    // The switch style tinted with the accent colour when on.
                    indicator: Rectangle {
                        implicitWidth: 50
                        implicitHeight: 30
                        x: hapticsSwitch.leftPadding
                        y: (hapticsSwitch.height - height) / 2
                        radius: height / 2
                        color: hapticsSwitch.checked ? Colors.accentBlue : (Colors.dark ? "#39393d" : "#e0e0e3")
                        Rectangle {
                            x: hapticsSwitch.checked ? parent.width - width - 2 : 2
                            y: 2
                            width: parent.height - 4
                            height: width
                            radius: width / 2
                            color: "white"
                            border.width: 1
                            border.color: Qt.rgba(0, 0, 0, 0.08)
                            Behavior on x { NumberAnimation { duration: 120 } }
                        }
                    }
                }
            }
            SettingRow {
                id: bubbleColorRow
                objectName: "bubbleColorRow"
                Layout.fillWidth: true
                text: "Bubble Color"
                image: "paintbrush"
                showChevron: false
                value: ThemeColor.label(vm.themeColor)
                onClicked: bubbleColorMenu.popup(bubbleColorRow, bubbleColorRow.width - bubbleColorMenu.width, bubbleColorRow.height)
            }

            SectionHeader { text: "Support" }
            SettingRow {
                objectName: "contactRow"
                Layout.fillWidth: true
                text: "Contact Us"
                image: "message"
                onClicked: vm.supportViewPresented = true
            }
            SettingRow {
                objectName: "reviewRow"
                Layout.fillWidth: true
                text: "Review"
                image: "heart"
                onClicked: vm.openReviewPage()
            }
            SettingRow {
                id: shareRow
                objectName: "shareRow"
                Layout.fillWidth: true
                text: "Share Penmoria"
                image: "square.and.arrow.up"
                onClicked: shareMenu.popup(shareRow, shareRow.width - shareMenu.width, shareRow.height)
            }
            SettingRow {
                objectName: "privacyRow"
                Layout.fillWidth: true
                text: "Privacy Policy"
                image: "lock.shield"
                onClicked: vm.openPrivacyPolicy()
            }
            SettingRow {
                objectName: "termsRow"
                Layout.fillWidth: true
                text: "Terms of Use"
                image: "checkmark.shield"
                onClicked: vm.openTermsOfUse()
            }

            SectionHeader { text: "iCloud" }
            CloudSyncCell {
                id: cloudSyncCell
                Layout.fillWidth: true
            }

            AboutCellView {
                Layout.fillWidth: true
                Layout.topMargin: 32
            }
        }
    }

    OptionMenu {
        id: ageLevelMenu
        objectName: "ageLevelMenu"
        entryName: "ageLevel_"
        labels: vm.ageLevels
        checkedIndex: vm.selectedAgeLevelIndex
        onChosen: index => vm.selectedAgeLevel = vm.ageLevels[index]
    }

    OptionMenu {
        id: bubbleColorMenu
        objectName: "bubbleColorMenu"
        entryName: "bubbleColor_"
        labels: ThemeColor.labels
        checkedIndex: ThemeColor.indexOf(vm.themeColor)
        onChosen: index => vm.themeColor = ThemeColor.rawValues[index]
    }

    ShareLinkMenu {
        id: shareMenu
        objectName: "shareMenu"
        model: vm
    }

    Sheet {
        id: modelsSheet
        objectName: "modelsSheet"
        presented: vm.modelsViewPresented
        keepsScreen: false
        detents: ["medium"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component { ModelsView {} }
        onDismissed: vm.modelsViewPresented = false
        onDismissAction: vm.logModelChange()
    }
    Connections {
        target: modelsSheet.screen as ModelsView
        function onDismiss() { vm.modelsViewPresented = false }
    }

    Sheet {
        id: voicesSheet
        objectName: "voicesSheet"
        presented: vm.voicesViewPresented
        keepsScreen: false
        detents: ["medium"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component { VoicesView {} }
        onDismissed: vm.voicesViewPresented = false
    }
    Connections {
        target: voicesSheet.screen as VoicesView
        function onDismiss() { vm.voicesViewPresented = false }
    }

    Sheet {
        id: supportSheet
        objectName: "supportSheet"
        presented: vm.supportViewPresented
        keepsScreen: false
        sheetBackground: Colors.systemGroupedBackground
        content: Component { SupportView {} }
        onDismissed: vm.supportViewPresented = false
    }
    Connections {
        target: supportSheet.screen as SupportView
        function onDismiss() { vm.supportViewPresented = false }
    }
}
