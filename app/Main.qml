import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Workspace

// The one window; its root is the workspace. Nothing of the window is remembered.
ApplicationWindow {
    id: window
    width: 960
    height: 780
    minimumWidth: 480
    minimumHeight: 560
    visible: true
    title: "Penmoria"
    color: Colors.systemBackground

    PenmoriaView {
        objectName: "penmoriaView"
        anchors.fill: parent
    }
}
