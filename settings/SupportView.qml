pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// The support screen: three rows that open a support mail in the desktop's mail client (disabled
// when the desktop has none) and the four providers' status pages.
Page {
    id: view

    readonly property SupportVM model: vm
    readonly property alias bar: bar

    signal dismiss()

    SupportVM { id: vm }

    background: Rectangle { color: Colors.systemGroupedBackground }

    header: SheetBar {
        id: bar
        title: "Support"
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
            spacing: 12

            SectionHeader { text: "General" }
            SupportCell {
                objectName: "askQuestion"
                Layout.fillWidth: true
                text: "Ask a Question"
                image: "questionmark.bubble"
                enabled: vm.canSendMail
                onClicked: vm.composeMail(" Question")
            }
            SupportCell {
                objectName: "reportBug"
                Layout.fillWidth: true
                text: "Report a Bug"
                image: "ladybug"
                enabled: vm.canSendMail
                onClicked: vm.composeMail(" Bug Report")
            }
            SupportCell {
                objectName: "requestFeature"
                Layout.fillWidth: true
                text: "Request a Feature"
                image: "lightbulb"
                enabled: vm.canSendMail
                onClicked: vm.composeMail(" Feature Request")
            }

            SectionHeader { text: "AI Models" }
            Repeater {
                model: [["openAI", "OpenAI Status"], ["spaceXAI", "SpaceXAI Status"],
                        ["anthropic", "Anthropic Status"], ["google", "Google Status"]]
                delegate: SupportCell {
                    required property var modelData
                    objectName: "status_" + modelData[0]
                    Layout.fillWidth: true
                    text: modelData[1]
                    image: "antenna.radiowaves.left.and.right"
                    onClicked: vm.openStatusPage(modelData[0])
                }
            }
        }
    }
}
