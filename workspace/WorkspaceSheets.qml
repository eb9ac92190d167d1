import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Workspace

// The sheets of the workspace. Each opens while its flag is true and has a screen; the screens
// (templates, history, models, voices, settings) are added here as they are built.
Item {
    id: sheets

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property PenmoriaVM vm: view.model
    readonly property alias templatesSheet: templatesSheet
    readonly property alias historySheet: historySheet
    readonly property alias settingsSheet: settingsSheet
    readonly property alias modelsSheet: modelsSheet
    readonly property alias voicesSheet: voicesSheet

    Sheet {
        id: templatesSheet
        objectName: "templatesSheet"
        presented: sheets.vm.templateViewPresented
        detents: ["medium", "large"]
        sheetBackground: Colors.systemGroupedBackground
        onDismissed: sheets.vm.templateViewPresented = false
        onDismissAction: sheets.sendFilledTemplate()
    }

    Sheet {
        id: historySheet
        objectName: "historySheet"
        presented: sheets.vm.historyViewPresented
        onDismissed: sheets.vm.historyViewPresented = false
        onDismissAction: sheets.view.focusPromptIfIdle()
    }

    Sheet {
        id: settingsSheet
        objectName: "settingsSheet"
        presented: sheets.vm.settingsViewPresented
        onDismissed: sheets.vm.settingsViewPresented = false
        onDismissAction: sheets.view.focusPromptIfIdle()
    }

    Sheet {
        id: modelsSheet
        objectName: "modelsSheet"
        presented: sheets.vm.modelsViewPresented
        onDismissed: sheets.vm.modelsViewPresented = false
        onDismissAction: WorkspaceActions.logModelChange(sheets.vm.selectedModel)
    }

    Sheet {
        id: voicesSheet
        objectName: "voicesSheet"
        presented: sheets.vm.voicesViewPresented
        onDismissed: sheets.vm.voicesViewPresented = false
    }

    // The templates sheet has closed: a prompt that a filled template left behind is sent.
    function sendFilledTemplate() {
        if (vm.prompt === "" || !vm.templateChanged)
            return
        vm.sendPrompt(view.chatProvider)
    }
}
