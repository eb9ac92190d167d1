import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Templates
import Penmoria.Workspace

// The templates sheet. Its picker is made ahead while the window idles, so that even the first
// opening shows at once; a fresh picker at every opening, and "Generate" fills the prompt and
// closes the sheet.
Sheet {
    id: sheet

    required property PenmoriaVM vm
    required property WorkspaceCommands commands
    // The picker inside while it exists.
    readonly property TemplateView templateView: screen as TemplateView

    objectName: "templatesSheet"
    presented: vm.templateViewPresented
    detents: ["medium", "large"]
    preloadsScreen: true
    sheetBackground: Colors.systemGroupedBackground
    // Escape goes back from a pushed screen before it closes the sheet.
    closePolicy: templateView && templateView.stack.depth > 1
                 ? Popup.CloseOnPressOutside : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    content: Component {
        TemplateView {}
    }
    onAboutToShow: if (templateView) templateView.reset()
    onOpened: if (templateView) templateView.focusSearch()
    onDismissed: vm.templateViewPresented = false
    onDismissAction: commands.sendFilledTemplate()

    Connections {
        target: sheet.templateView
        // A filled template's prompt replaces the prompt and marks it changed.
        function onPromptFilled(prompt: string) {
            sheet.vm.prompt = prompt
            sheet.vm.templateChanged = true
        }
        function onDismiss() { sheet.close() }
    }
}
