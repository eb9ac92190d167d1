pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// One provider's section of the model picker: its header (OpenAI's with the status badge while the
// status reports an issue) and its cards in as many columns of at least 150 points as fit.
ColumnLayout {
    id: section

    required property string provider
    required property string displayName
    required property string headerLogo
    required property string cardLogo
    required property var models
    required property string selectedModel
    required property ModelsVM model

    readonly property alias cardRepeater: cardRepeater
    readonly property alias statusBadge: statusBadge

    // A card was chosen (its model is stored).
    signal chosen()

    readonly property bool isOpenAI: provider === "openAI"
    readonly property int columns: Math.max(1, Math.floor((width + 12) / (150 + 12)))
    readonly property color statusColor: model.statusColor === ModelsVM.Green ? Colors.green
                                       : model.statusColor === ModelsVM.Yellow ? Colors.yellow
                                       : model.statusColor === ModelsVM.Red ? Colors.red
                                       : Colors.secondaryLabel

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: section.isOpenAI ? 0 : 8
        spacing: 4
        AssetImage {
            Layout.preferredHeight: 20
            Layout.preferredWidth: 20
            name: section.headerLogo
            tint: Colors.label
        }
        Label {
            text: section.displayName
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.Bold
            color: Colors.label
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            id: statusBadge
            objectName: "statusBadge"
            visible: section.isOpenAI && section.model.statusIssue
            enabled: visible
            Accessible.name: section.model.statusText
            topPadding: 4
            bottomPadding: 4
            leftPadding: 8
            rightPadding: 8
            onClicked: section.model.openStatusPage("openAI")
            contentItem: Label {
                objectName: "statusBadgeText"
                text: section.model.statusText
                font.pixelSize: Fonts.appFootnote.pixelSize
                font.weight: Font.Bold
                color: section.statusColor
            }
            background: Rectangle {
                radius: height / 2
                color: Colors.secondarySystemGroupedBackground
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: section.statusColor
                    opacity: 0.2
                }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: section.columns
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            id: cardRepeater
            model: section.models
            delegate: AIModelCell {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                objectName: "card_" + modelData.type
                type: modelData.type
                name: modelData.name
                details: modelData.details
                logo: section.cardLogo
                selected: modelData.type === section.selectedModel
                onClicked: {
                    section.model.selectWithHaptic(type)
                    section.chosen()
                }
            }
        }
    }

    function card(type) {
        for (let i = 0; i < cardRepeater.count; ++i) {
            const item = cardRepeater.itemAt(i) as AIModelCell
            if (item && item.type === type)
                return item
        }
        return null
    }
}
