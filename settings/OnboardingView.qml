import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// The first-run pager: six pages with a back button, a progress bar and one button that leads
// from page to page and, on the last page, closes the pager. Nothing else closes it. When it goes,
// onboarding is marked as seen.
Page {
    id: view

    readonly property OnboardingPager pager: pager
    readonly property alias backButton: backButton
    readonly property alias primaryButton: primaryButton
    readonly property alias progressBar: progressBar
    readonly property alias swipeView: swipeView

    signal dismiss()

    // Seen once its last page closes it; a pager that goes with the application (quit while it is
    // up) is shown again at the next launch.
    OnboardingPager {
        id: pager
        onDismissRequested: {
            pager.markOnboardingPresented()
            view.dismiss()
        }
    }

    background: BackgroundGradientHeader {
        background: Colors.systemGroupedBackground
        accent: Colors.accentBlue
        bandHeight: 200
    }

    header: RowLayout {
        spacing: 8
        ToolButton {
            id: backButton
            objectName: "backButton"
            Layout.leftMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            // Invisible on the first page, and then it takes neither clicks nor the keyboard.
            enabled: pager.canGoBack
            focusPolicy: pager.canGoBack ? Qt.StrongFocus : Qt.NoFocus
            Accessible.name: "Back"
            background: null
            onClicked: pager.goBack()
            contentItem: SymbolImage {
                name: "chevron.left"
                textSize: Fonts.appTitle3.pixelSize
                weight: Font.Bold
                color: pager.canGoBack ? Colors.accentBlue : "transparent"
            }
        }
        Item { Layout.fillWidth: true }
        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            Layout.rightMargin: 16
            Layout.preferredWidth: 160
            visible: pager.selection >= 1
            from: 0
            to: pager.lastSelection
            value: pager.selection
            // In the pager's accent colour.
            background: Rectangle {
                implicitWidth: 160
                implicitHeight: 4
                radius: 2
                color: Qt.alpha(Colors.accentBlue, 0.2)
            }
            contentItem: Item {
                implicitWidth: 160
                implicitHeight: 4
                Rectangle {
                    objectName: "progressFill"
                    width: progressBar.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Colors.accentBlue
                }
            }
        }
    }

    SwipeView {
        id: swipeView
        anchors.fill: parent
        clip: true
        currentIndex: pager.selection
        onCurrentIndexChanged: pager.selection = currentIndex
        Repeater {
            model: pager.pages
            delegate: OnboardSingleView {
                required property var modelData
                title: modelData.title
                subtitle: modelData.subtitle
                image: modelData.image
                isAppIcon: modelData.isAppIcon
            }
        }
    }

    footer: Rectangle {
        implicitHeight: primaryButton.implicitHeight + 33
        color: Colors.secondarySystemGroupedBackground
        Rectangle {
            width: parent.width
            height: 1
            color: Colors.separator
        }
        Button {
            id: primaryButton
            objectName: "primaryButton"
            anchors.centerIn: parent
            width: Math.min(400, parent.width - 32)
            implicitHeight: 70
            focus: true
            text: pager.primaryButtonLabel
            onClicked: pager.advance()
            background: Rectangle {
                radius: height / 2
                color: Colors.accentBlue
                opacity: primaryButton.down ? 0.8 : 1
                border.width: primaryButton.visualFocus ? 3 : 0
                border.color: Colors.label
            }
            contentItem: Label {
                text: primaryButton.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Fonts.appTitle2.pixelSize
                font.weight: Font.Bold
                color: "white"
            }
        }
    }
}
