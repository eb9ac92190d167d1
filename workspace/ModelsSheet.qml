import QtQuick
import Penmoria.Core
import Penmoria.Settings
import Penmoria.Workspace

// The AI models sheet; closing it logs the model chosen.
Sheet {
    id: sheet

    required property PenmoriaVM vm

    objectName: "modelsSheet"
    presented: vm.modelsViewPresented
    keepsScreen: false
    detents: ["medium"]
    sheetBackground: Colors.systemGroupedBackground
    content: Component { ModelsView {} }
    onDismissed: vm.modelsViewPresented = false
    onDismissAction: WorkspaceActions.logModelChange(vm.selectedModel)

    Connections {
        target: sheet.screen as ModelsView
        function onDismiss() { sheet.vm.modelsViewPresented = false }
    }
}
