pragma ComponentBehavior: Bound

import QtQuick
import Penmoria.Core
import Penmoria.Workspace

// "Bubble Color": the picker "Choose Color", one option per colour in case order. Choosing stores
// the colour at once; no haptic.
ThemedMenu {
    // Not `menu`: an entry's own `menu` property would hide that name in the delegate.
    id: colorMenu

    required property PenmoriaVM vm
    property string symbol: "paintbrush"

    title: "Bubble Color"

    // The picker's title heads the options; it takes neither the keyboard nor a click.
    MenuEntry {
        objectName: "bubbleColorPickerTitle"
        text: "Choose Color"
        enabled: false
    }

    Instantiator {
        model: ThemeColor.labels
        delegate: MenuEntry {
            required property int index
            required property string modelData
            objectName: "bubbleColorOption_" + ThemeColor.rawValues[index]
            text: modelData
            symbol: "circle.fill"
            symbolColor: ThemeColor.backgroundColors[index]
            checkable: true
            checked: colorMenu.vm.themeColor === index
            onTriggered: colorMenu.vm.themeColor = index
        }
        onObjectAdded: (index, object) => colorMenu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => colorMenu.removeItem(object)
    }
}
