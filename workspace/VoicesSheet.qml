import QtQuick
import Penmoria.Core
import Penmoria.Settings
import Penmoria.Workspace

// The voices sheet.
Sheet {
    id: sheet

    required property PenmoriaVM vm

    objectName: "voicesSheet"
    presented: vm.voicesViewPresented
    keepsScreen: false
    detents: ["medium"]
    sheetBackground: Colors.systemGroupedBackground
    content: Component { VoicesView {} }
    onDismissed: vm.voicesViewPresented = false

    Connections {
        target: sheet.screen as VoicesView
        function onDismiss() { sheet.vm.voicesViewPresented = false }
    }
}
