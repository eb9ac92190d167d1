import QtQuick
import QtQuick.Templates as T
import Penmoria.Workspace

// The "Error" and "Clear Chat" alerts, each bound both ways to the flag that presents it. Each is
// made, by address, the first time its flag is set (the dialogs' types load only then) and opens
// itself as made.
Item {
    id: alerts

    required property PenmoriaVM vm
    required property ChatProvider provider
    required property WorkspaceCommands commands
    // Null until made.
    property T.Dialog errorAlert: null
    property T.Dialog clearChatAlert: null

    Connections {
        target: alerts.provider
        function onFetchFailedChanged() { alerts.makePresented() }
    }
    Connections {
        target: alerts.vm
        function onClearChatAlertPresentedChanged() { alerts.makePresented() }
    }
    Component.onCompleted: makePresented()

    function makePresented() {
        if (provider.fetchFailed && !errorAlert)
            errorAlert = make("ErrorAlert.qml", { provider: provider, commands: commands })
        if (vm.clearChatAlertPresented && !clearChatAlert)
            clearChatAlert = make("ClearChatAlert.qml", { vm: vm, commands: commands })
    }

    function make(file: string, properties: var): T.Dialog {
        const component = Qt.createComponent(Qt.resolvedUrl(file))
        const made = component.createObject(alerts, properties) as T.Dialog
        if (!made)
            console.warn(component.errorString())
        return made
    }
}
