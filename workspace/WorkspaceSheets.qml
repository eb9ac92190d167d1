import QtQuick
import QtQuick.Controls
import Penmoria.Core
import Penmoria.Templates
import Penmoria.Workspace
import Penmoria.History
import Penmoria.Settings

// The sheets of the workspace. Each opens while its flag is true and has a screen; the screens
// (templates, history, models, voices, settings) are added here as they are built.
Item {
    id: sheets

    required property PenmoriaVM vm
    required property WorkspaceCommands commands
    readonly property alias templatesSheet: templatesSheet
    // The picker inside the templates sheet while it is open.
    readonly property TemplateView templateView: templatesSheet.screen as TemplateView
    readonly property alias historySheet: historySheet
    readonly property alias settingsSheet: settingsSheet
    readonly property alias modelsSheet: modelsSheet
    readonly property alias voicesSheet: voicesSheet
    readonly property alias onboardingCover: onboardingCover

    Sheet {
        id: templatesSheet
        objectName: "templatesSheet"
        presented: sheets.vm.templateViewPresented
        detents: ["medium", "large"]
        // Made while the workspace idles, so that even the first opening shows at once.
        preloadsScreen: true
        sheetBackground: Colors.systemGroupedBackground
        // Escape goes back from a pushed screen before it closes the sheet.
        closePolicy: sheets.templateView && sheets.templateView.stack.depth > 1
                     ? Popup.CloseOnPressOutside : Popup.CloseOnEscape | Popup.CloseOnPressOutside
        content: Component {
            TemplateView {}
        }
        // A fresh picker at every opening; "Generate" fills the prompt and closes the sheet.
        onAboutToShow: if (sheets.templateView) sheets.templateView.reset()
        onOpened: if (sheets.templateView) sheets.templateView.focusSearch()
        onScreenChanged: {
            const picker = templatesSheet.screen as TemplateView
            if (!picker)
                return
            picker.promptFilled.connect(sheets.fillPrompt)
            picker.dismiss.connect(templatesSheet.close)
        }
        onDismissed: sheets.vm.templateViewPresented = false
        onDismissAction: sheets.commands.sendFilledTemplate()
    }

    Sheet {
        id: historySheet
        objectName: "historySheet"
        presented: sheets.vm.historyViewPresented
        onDismissed: sheets.vm.historyViewPresented = false
        onDismissAction: sheets.commands.focusPromptIfIdle()
        content: Component { HistoryView {} }
    }
    Connections {
        target: historySheet.screen as HistoryView
        function onCloseRequested() { historySheet.close() }
    }

    Sheet {
        id: settingsSheet
        objectName: "settingsSheet"
        presented: sheets.vm.settingsViewPresented
        keepsScreen: false
        sheetBackground: Colors.systemGroupedBackground
        content: Component { SettingsView {} }
        onDismissed: sheets.vm.settingsViewPresented = false
        onDismissAction: sheets.commands.focusPromptIfIdle()
    }
    Connections {
        target: settingsSheet.screen as SettingsView
        function onDismiss() { sheets.vm.settingsViewPresented = false }
    }

    Sheet {
        id: modelsSheet
        objectName: "modelsSheet"
        presented: sheets.vm.modelsViewPresented
        keepsScreen: false
        detents: ["medium"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component { ModelsView {} }
        onDismissed: sheets.vm.modelsViewPresented = false
        onDismissAction: WorkspaceActions.logModelChange(sheets.vm.selectedModel)
    }
    Connections {
        target: modelsSheet.screen as ModelsView
        function onDismiss() { sheets.vm.modelsViewPresented = false }
    }

    Sheet {
        id: voicesSheet
        objectName: "voicesSheet"
        presented: sheets.vm.voicesViewPresented
        keepsScreen: false
        detents: ["medium"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component { VoicesView {} }
        onDismissed: sheets.vm.voicesViewPresented = false
    }
    Connections {
        target: voicesSheet.screen as VoicesView
        function onDismiss() { sheets.vm.voicesViewPresented = false }
    }

    // The first-run pager over the whole window. No key and no click outside closes it: only its
    // last page does.
    Popup {
        id: onboardingCover
        objectName: "onboardingCover"

        readonly property bool presented: sheets.vm.onboardingViewPresented
        readonly property Item screen: (contentItem as Loader)?.item ?? null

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
        onClosed: sheets.vm.onboardingViewPresented = false

        contentItem: Loader {
            // The pager's button holds the keyboard, not the prompt underneath.
            focus: true
            active: onboardingCover.visible
            sourceComponent: OnboardingView { focus: true }
        }
    }
    Connections {
        target: onboardingCover.screen as OnboardingView
        function onDismiss() { sheets.vm.onboardingViewPresented = false }
    }

    // A filled template's prompt replaces the prompt and marks it changed.
    function fillPrompt(prompt: string) {
        vm.prompt = prompt
        vm.templateChanged = true
    }

}
