pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Penmoria.Core
import Penmoria.Settings

// The voice picker: the speech engine's voices grouped by language, a search, the chosen voice's
// checkmark, the preview, and the title menu with "Download More", "Sync Voices", "Speed" and
// "Pitch". Voices are listed off the GUI thread; a spinner shows meanwhile. Speech stops when a
// voice is chosen, on "Close" and when the screen goes.
Page {
    id: view

    readonly property VoicesVM model: vm
    readonly property alias bar: bar
    readonly property alias searchField: searchField
    readonly property alias titleMenu: titleMenu
    readonly property alias speedMenu: speedMenu
    readonly property alias pitchMenu: pitchMenu
    readonly property alias list: list
    readonly property string downloadInstructionsText:
        "Voices come from the desktop’s speech engine: speech-dispatcher with espeak-ng, or flite. "
        + "To add voices, install more of them with your system’s package manager (for example "
        + "espeak-ng or mbrola voices), then choose Sync Voices."

    signal dismiss()

    VoicesVM {
        id: vm
        onScrollToInstructionsRequested: list.positionViewAtBeginning()
        onSectionsChanged: if (!vm.isLoading) scrollTimer.restart()
    }

    Component.onCompleted: vm.loadVoicesIfNeeded()
    Component.onDestruction: vm.stop()

    background: Rectangle { color: Colors.systemGroupedBackground }

    header: ColumnLayout {
        spacing: 0
        SheetBar {
            id: bar
            Layout.fillWidth: true
            title: "Voices"
            titleMenu: titleMenu
            onCloseClicked: {
                vm.stop()
                view.dismiss()
            }
            trailing: CloseButton {
                objectName: "previewButton"
                title: vm.isSpeaking ? "Stop Preview" : "Preview Voice"
                symbol: vm.isSpeaking ? "stop.fill" : "play.fill"
                tint: Colors.accentBlue
                onClicked: vm.togglePreview()
            }
        }
        SearchField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: vm.searchText
            onTextEdited: vm.searchText = text
        }
    }

    ThemedMenu {
        id: titleMenu
        objectName: "voicesTitleMenu"
        MenuEntry {
            objectName: "downloadMore"
            text: "Download More"
            symbol: "icloud.and.arrow.down"
            onTriggered: vm.showDownloadInstructions()
        }
        MenuEntry {
            objectName: "syncVoices"
            text: "Sync Voices"
            symbol: "arrow.trianglehead.2.clockwise.rotate.90"
            onTriggered: vm.reloadVoices()
        }
        MenuSeparator {}
        OptionMenu {
            id: speedMenu
            objectName: "speedMenu"
            title: "Speed"
            symbol: "speedometer"
            entryName: "speed_"
            labels: vm.speedLabels
            checkedIndex: vm.speedIndex
            onChosen: index => vm.chooseSpeed(index)
        }
        OptionMenu {
            id: pitchMenu
            objectName: "pitchMenu"
            title: "Pitch"
            symbol: "tuningfork"
            entryName: "pitch_"
            labels: vm.pitchLabels
            checkedIndex: vm.pitchIndex
            onChosen: index => vm.choosePitch(index)
        }
    }

    // The chosen voice is brought to the middle once the list is there.
    Timer {
        id: scrollTimer
        interval: 100
        onTriggered: {
            const row = vm.rowOfVoice(vm.currentVoiceID)
            if (row >= 0)
                list.positionViewAtIndex(row, ListView.Center)
        }
    }

    Spinner {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: vm.isLoading
        running: vm.isLoading
    }

    EmptyContentView {
        objectName: "emptyState"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        width: Math.min(parent.width, 560)
        visible: vm.hasNoSearchResults
        title: "No Voices Found"
        message: view.downloadInstructionsText
        image: "magnifyingglass"
        imageSize: 50
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        visible: !vm.hasNoSearchResults
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        model: vm.rows
        reuseItems: true

        // The instructions (below) go into it.
        header: slots.slot

        // Section headers and voices, each row made as its own kind.
        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: "header"
                SectionHeader {
                    required property var modelData
                    width: list.width
                    text: modelData.title
                    font.pixelSize: Fonts.appSubheadline.pixelSize
                }
            }
            DelegateChoice {
                roleValue: "voice"
                VoiceCell {
                    required property var modelData
                    width: list.width
                    objectName: "voice_" + modelData.identifier
                    text: modelData.name
                    identifier: modelData.identifier
                    current: modelData.identifier === vm.currentVoiceID
                    onClicked: vm.selectVoice(identifier)
                }
            }
        }
    }

    ListSlots { id: slots }

    ColumnLayout {
        parent: list.headerItem
        // The list's own width from the start: a narrower first pass wraps the instructions into a
        // taller header than the one finally drawn, and the list keeps the wrong top.
        width: list.width
        spacing: 6
        Item { implicitHeight: 4 }
        Rectangle {
            objectName: "instructionsRow"
            Layout.fillWidth: true
            implicitHeight: instructions.implicitHeight + 24
            radius: 10
            color: Colors.secondarySystemGroupedBackground
            ColumnLayout {
                id: instructions
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6
                Label {
                    text: "Download More Voices"
                    font.pixelSize: Fonts.appBody.pixelSize
                    font.weight: Font.Bold
                    color: Colors.label
                }
                Label {
                    Layout.fillWidth: true
                    text: view.downloadInstructionsText
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.appSubheadline.pixelSize
                    color: Colors.secondaryLabel
                }
            }
        }
    }
}
