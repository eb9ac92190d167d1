import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core
import Penmoria.Templates

// The templates sheet's screen: a navigation stack whose root is the picker. A chosen template is
// pushed as its fill-in screen (back button or Escape returns); "Add Template" opens the editor as
// a sheet of its own. "Generate" hands the joined prompt on through promptFilled() and then asks
// for the whole sheet to close.
FocusScope {
    id: root

    // The joined prompt of a filled template, for the workspace's prompt (marked as changed there).
    signal promptFilled(string prompt)
    // Closes the whole templates sheet.
    signal dismiss()

    property bool newTemplateViewPresented: false
    readonly property alias stack: stack
    readonly property alias picker: pickerModel
    readonly property alias editorSheet: editorSheet
    readonly property TemplatePickerPage pickerPage: stack.depth > 0 ? stack.get(0) as TemplatePickerPage : null
    readonly property TemplateDetailView detailView: stack.currentItem as TemplateDetailView
    readonly property NewTemplateView editor: editorSheet.screen as NewTemplateView

    function openTemplate(tile: int) {
        const model = pickerModel.makeDetail(tile)
        if (!model)
            return
        const detail = stack.push(detailComponent, {model: model}) as TemplateDetailView
        detail.generated.connect(root.finish)
        detail.backRequested.connect(root.back)
    }

    // "Generate": the prompt is handed on and the whole sheet closes.
    function finish(prompt: string) {
        promptFilled(prompt)
        dismiss()
    }

    function back() {
        stack.pop()
    }

    // The picker as a new one opens: at its root, no search, no editor. No transition is shown:
    // the screen left on top when the sheet closed is simply gone.
    function reset() {
        stack.pop(null, StackView.Immediate)
        if (pickerPage)
            pickerPage.searchField.text = ""
        newTemplateViewPresented = false
    }

    // The keyboard starts in the search field.
    function focusSearch() {
        if (pickerPage)
            pickerPage.searchField.forceActiveFocus()
    }

    TemplatePickerModel {
        id: pickerModel
    }

    StackView {
        id: stack
        anchors.fill: parent
        focus: true
        initialItem: TemplatePickerPage {
            picker: pickerModel
            onCloseRequested: root.dismiss()
            onAddTemplateRequested: root.newTemplateViewPresented = true
            onTemplateChosen: function(tile) { root.openTemplate(tile) }
        }
    }

    Component {
        id: detailComponent
        TemplateDetailView {}
    }

    Sheet {
        id: editorSheet
        objectName: "editorSheet"
        presented: root.newTemplateViewPresented
        detents: ["large"]
        sheetBackground: Colors.systemGroupedBackground
        content: Component {
            NewTemplateView {}
        }
        // Every presentation starts afresh.
        onAboutToShow: {
            const editor = editorSheet.screen as NewTemplateView
            if (editor)
                editor.restart()
        }
        onScreenChanged: {
            const editor = editorSheet.screen as NewTemplateView
            if (editor)
                editor.dismiss.connect(editorSheet.close)
        }
        onDismissed: root.newTemplateViewPresented = false
    }
}
