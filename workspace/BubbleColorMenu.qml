import QtQuick
import QtQuick.Controls
import Penmoria.Core

// "Bubble Color": the picker "Choose Color", one option per colour in case order. Choosing stores
// the colour at once; no haptic.
ThemedMenu {
    id: menu

    // The workspace screen (PenmoriaView).
    required property Page view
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
            checked: menu.view.model.themeColor === index
            onTriggered: menu.view.model.themeColor = index
        }
        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
