import QtQuick
import QtQuick.Controls
import Penmoria.Settings
import Penmoria.Workspace

// The first-run pager over the whole window. No key and no click outside closes it: only its last
// page does.
Popup {
    id: cover

    required property PenmoriaVM vm
    readonly property bool presented: vm.onboardingViewPresented
    readonly property Item screen: (contentItem as Loader)?.item ?? null

    objectName: "onboardingCover"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onClosed: vm.onboardingViewPresented = false

    contentItem: Loader {
        // The pager's button holds the keyboard, not the prompt underneath.
        focus: true
        active: cover.visible
        sourceComponent: OnboardingView { focus: true }
    }

    Connections {
        target: cover.screen as OnboardingView
        function onDismiss() { cover.vm.onboardingViewPresented = false }
    }
}
