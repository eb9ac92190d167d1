pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// The model picker: the catalogue's cards in one section per provider, a search by model or
// provider name, OpenAI's status badge and the "Service Status" menu. A card stores its model and
// closes the screen; "Close" stores nothing.
Page {
    id: view

    readonly property ModelsVM model: vm
    readonly property alias bar: bar
    readonly property alias searchField: searchField
    readonly property alias serviceStatusMenu: serviceStatusMenu
    readonly property alias flickable: flickable
    readonly property alias sectionRepeater: sectionRepeater

    // Closes the sheet this screen is shown in.
    signal dismiss()

    ModelsVM { id: vm }

    background: Rectangle { color: Colors.systemGroupedBackground }

    Component.onCompleted: {
        vm.appear()
        scrollTimer.start()
    }

    header: ColumnLayout {
        spacing: 0
        SheetBar {
            id: bar
            Layout.fillWidth: true
            title: "AI Models"
            titleMenu: serviceStatusMenu
            onCloseClicked: view.dismiss()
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
        id: serviceStatusMenu
        objectName: "serviceStatusMenu"
        MenuEntry {
            text: "Service Status"
            symbol: "antenna.radiowaves.left.and.right"
            enabled: false
        }
        MenuEntry {
            objectName: "status_openAI"
            text: "OpenAI"
            onTriggered: vm.openStatusPage("openAI")
        }
        MenuEntry {
            objectName: "status_spaceXAI"
            text: "SpaceXAI"
            onTriggered: vm.openStatusPage("spaceXAI")
        }
        MenuEntry {
            objectName: "status_anthropic"
            text: "Anthropic"
            onTriggered: vm.openStatusPage("anthropic")
        }
        MenuEntry {
            objectName: "status_google"
            text: "Google"
            onTriggered: vm.openStatusPage("google")
        }
    }

    // Half a second after the screen shows, the chosen card is brought into view.
    Timer {
        id: scrollTimer
        interval: 500
        onTriggered: view.scrollToSelected()
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        Behavior on contentY {
            id: scrollAnimation
            enabled: false
            NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
        }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flickable.width - 32
            spacing: 12

            EmptyContentView {
                objectName: "emptyState"
                Layout.fillWidth: true
                visible: vm.noModelsFound
                title: "No Models Found"
                message: "Try adjusting your search terms or filters to find available AI models."
                image: "magnifyingglass"
                imageSize: 50
            }

            Repeater {
                id: sectionRepeater
                model: vm.sections
                delegate: ProviderSection {
                    required property var modelData
                    Layout.fillWidth: true
                    provider: modelData.provider
                    displayName: modelData.displayName
                    headerLogo: modelData.headerLogo
                    cardLogo: modelData.cardLogo
                    models: modelData.models
                    selectedModel: vm.selectedModel
                    model: vm
                    onChosen: view.dismiss()
                }
            }
        }
    }

    // The card of the chosen model, if the search shows it.
    function selectedCard() {
        for (let s = 0; s < sectionRepeater.count; ++s) {
            const section = sectionRepeater.itemAt(s) as ProviderSection
            const card = section ? section.card(vm.selectedModel) : null
            if (card)
                return card
        }
        return null
    }

    // The least scroll that brings the chosen card into view.
    function scrollToSelected() {
        const card = selectedCard()
        if (!card)
            return
        const top = card.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + card.height
        let target = flickable.contentY
        if (top < flickable.contentY)
            target = top
        else if (bottom > flickable.contentY + flickable.height)
            target = bottom - flickable.height
        target = Math.max(0, Math.min(target, flickable.contentHeight - flickable.height))
        scrollAnimation.enabled = true
        flickable.contentY = target
        scrollAnimation.enabled = false
    }
}
