import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.TestSupport

WorkspaceTestCase {
    name: "Debug"
    function test_a() {
        const alert = view.alerts.clearChatAlert
        view.model.clearChatAlertPresented = true
        tryVerify(() => alert.opened)
        mouseClick(alert.cancelButton)
        tryVerify(() => !alert.visible)
        view.model.clearChatAlertPresented = true
        tryVerify(() => alert.opened)
        console.log("focus", alert.activeFocus, alert.focus, view.Window.activeFocusItem, view.inputBar.promptField.activeFocus)
        keyClick(Qt.Key_Escape)
        wait(300)
        console.log("after", alert.visible, view.model.clearChatAlertPresented)
    }
}
