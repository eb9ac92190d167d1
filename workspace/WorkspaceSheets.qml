import QtQuick
import QtQuick.Templates as T
import Penmoria.Core
import Penmoria.Workspace

// The sheets of the workspace (templates, history, settings, models, voices) and the first-run
// pager. Each is made, by address, the first time its flag is set, so that the screens' modules
// load only then and not before the window's first frame; the templates sheet is also made ahead
// once the window has drawn and idles, so that its first opening shows at once. A sheet is kept once made.
Item {
    id: sheets

    required property PenmoriaVM vm
    required property WorkspaceCommands commands

    // Null until made.
    property T.Popup templatesSheet: null
    property T.Popup historySheet: null
    property T.Popup settingsSheet: null
    property T.Popup modelsSheet: null
    property T.Popup voicesSheet: null
    property T.Popup onboardingCover: null

    // Loaded in the background after the first frame.
    property Component templatesSheetComponent: null

    Connections {
        target: sheets.vm
        function onTemplateViewPresentedChanged() { sheets.makePresented() }
        function onHistoryViewPresentedChanged() { sheets.makePresented() }
        function onSettingsViewPresentedChanged() { sheets.makePresented() }
        function onModelsViewPresentedChanged() { sheets.makePresented() }
        function onVoicesViewPresentedChanged() { sheets.makePresented() }
        function onOnboardingViewPresentedChanged() { sheets.makePresented() }
    }

    // The templates sheet is made ahead once the window has drawn and the user has left it alone
    // for a moment, so that making it never costs a frame while someone types, nor while an answer
    // streams in.
    property bool windowDrawn: false
    readonly property bool readyToMakeAhead: windowDrawn && idleWatch.idle && !vm.isLoading
            && templatesSheetComponent === null && templatesSheet === null
    onReadyToMakeAheadChanged: if (readyToMakeAhead) aheadTimer.start()
    Connections {
        target: sheets.Window.window
        enabled: !sheets.windowDrawn
        function onFrameSwapped() { sheets.windowDrawn = true }
    }
    InputIdleWatch {
        id: idleWatch
        window: sheets.Window.window
    }
    Timer {
        id: aheadTimer
        interval: 0
        onTriggered: sheets.loadTemplatesSheetAhead()
    }

    Component.onCompleted: makePresented()

    // Makes every sheet whose flag is set and that does not exist yet; each opens itself as made.
    function makePresented() {
        if (vm.templateViewPresented && !templatesSheet)
            templatesSheet = templatesSheetComponent?.status === Component.Ready
                    ? makeFrom(templatesSheetComponent, true) : make("TemplatesSheet.qml", true)
        if (vm.historyViewPresented && !historySheet)
            historySheet = make("HistorySheet.qml", true)
        if (vm.settingsViewPresented && !settingsSheet)
            settingsSheet = make("SettingsSheet.qml", true)
        if (vm.modelsViewPresented && !modelsSheet)
            modelsSheet = make("ModelsSheet.qml", false)
        if (vm.voicesViewPresented && !voicesSheet)
            voicesSheet = make("VoicesSheet.qml", false)
        if (vm.onboardingViewPresented && !onboardingCover)
            onboardingCover = make("OnboardingCover.qml", false)
    }

    // `file` is beside this one.
    function make(file: string, withCommands: bool): T.Popup {
        return makeFrom(Qt.createComponent(Qt.resolvedUrl(file)), withCommands)
    }

    function makeFrom(component: Component, withCommands: bool): T.Popup {
        const made = component.createObject(sheets, withCommands ? { vm: vm, commands: commands } : { vm: vm }) as T.Popup
        if (!made)
            console.warn(component.errorString())
        return made
    }

    // The templates sheet's module is loaded off the GUI thread; the sheet is then made, and makes
    // its picker a piece at a time while the window idles.
    function loadTemplatesSheetAhead() {
        if (templatesSheetComponent || templatesSheet)
            return
        const component = Qt.createComponent(Qt.resolvedUrl("TemplatesSheet.qml"), Component.Asynchronous)
        templatesSheetComponent = component
        if (component.status !== Component.Loading)
            makeTemplatesSheetAhead()
    }

    // Goes with the sheets: a load that ends while the window closes finds no handler left.
    Connections {
        target: sheets.templatesSheetComponent
        function onStatusChanged() { sheets.makeTemplatesSheetAhead() }
    }

    function makeTemplatesSheetAhead() {
        if (templatesSheetComponent.status === Component.Loading)
            return
        if (templatesSheetComponent.status !== Component.Ready) {
            console.warn(templatesSheetComponent.errorString())
            templatesSheetComponent = null
            return
        }
        if (!templatesSheet)
            templatesSheet = makeFrom(templatesSheetComponent, true)
    }
}
