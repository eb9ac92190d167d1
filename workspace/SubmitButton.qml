import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Workspace

// The send/stop button: active — and so enabled — while the trimmed prompt holds text or an answer
// is being generated; inactive it is drawn clear and cannot be tapped. Its label follows loading.
AbstractButton {
    id: button

    required property PenmoriaVM vm
    readonly property bool loading: vm.isLoading
    readonly property bool active: loading || !WorkspaceActions.isBlank(vm.prompt)

    objectName: "submitButton"
    text: loading ? "Cancel" : "Submit"
    readonly property string symbol: loading ? "stop.fill" : "arrow.up"
    Accessible.name: text
    enabled: active
    focusPolicy: Qt.NoFocus
    implicitWidth: 35
    implicitHeight: 35

    background: Rectangle {
        radius: width / 2
        color: button.active ? Colors.accentBlue : "transparent"
        opacity: button.pressed ? 0.8 : 1
    }
    contentItem: SymbolImage {
        name: button.symbol
        weight: Font.Bold
        color: button.active ? "white" : "transparent"
    }
}
