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

    // The workspace screen (PenmoriaView).
    required property Page view
    readonly property PenmoriaVM vm: view.model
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
        onDismissAction: sheets.sendFilledTemplate()
    }

    Sheet {
        id: historySheet
        objectName: "historySheet"
        presented: sheets.vm.historyViewPresented
        onDismissed: sheets.vm.historyViewPresented = false
        onDismissAction: sheets.view.focusPromptIfIdle()
        content: Component {
            HistoryView {
                onCloseRequested: historySheet.close()
            }
        }
    }

    Sheet {
        id: settingsSheet
        objectName: "settingsSheet"
        presented: sheets.vm.settingsViewPresented
        keepsScreen: false
        sheetBackground: Colors.systemGroupedBackground
        content: Component {
            SettingsView { onDismiss: sheets.vm.settingsViewPresented = false }
        }
        onDismissed: sheets.vm.settingsViewPresented = false
        onDismissAction: sheets.view.focusPromptIfIdle()
    }

    Sheet {
        id: modelsSheet
        objectName: "modelsSheet"
        presented: sheets.vm.modelsViewPresented
        keepsScreen: false
        detents: ["medium"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component {
            ModelsView { onDismiss: sheets.vm.modelsViewPresented = false }
        }
        onDismissed: sheets.vm.modelsViewPresented = false
        onDismissAction: WorkspaceActions.logModelChange(sheets.vm.selectedModel)
    }

    Sheet {
        id: voicesSheet
        objectName: "voicesSheet"
        presented: sheets.vm.voicesViewPresented
        keepsScreen: false
        detents: ["medium"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component {
            VoicesView { onDismiss: sheets.vm.voicesViewPresented = false }
        }
        onDismissed: sheets.vm.voicesViewPresented = false
    }

    // The first-run pager over the whole window. No key and no click outside closes it: only its
    // last page does.
    Popup {
        id: onboardingCover
        objectName: "onboardingCover"

        readonly property bool presented: sheets.vm.onboardingViewPresented
        readonly property Item screen: coverLoader.item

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
            id: coverLoader
            // The pager's button holds the keyboard, not the prompt underneath.
            focus: true
            active: onboardingCover.visible
            sourceComponent: OnboardingView {
                focus: true
                onDismiss: sheets.vm.onboardingViewPresented = false
            }
        }
    }

    // A filled template's prompt replaces the prompt and marks it changed.
    function fillPrompt(prompt: string) {
        vm.prompt = prompt
        vm.templateChanged = true
    }

    // The templates sheet has closed: a prompt that a filled template left behind is sent.
    function sendFilledTemplate() {
        if (vm.prompt === "" || !vm.templateChanged)
            return
        vm.sendPrompt(view.chatProvider)
    }
}
