import QtQuick
import Penmoria.Core

// A menu-style picker's options: one checkable entry per label, the current one checked. Choosing
// one reports its index.
ThemedMenu {
    id: menu

    required property var labels
    required property int checkedIndex
    // Prefix of the entries' object names; the index follows.
    property string entryName: "option_"

    signal chosen(int index)

    Instantiator {
        model: menu.labels
        delegate: MenuEntry {
            required property int index
            required property string modelData
            objectName: (menu ? menu.entryName : "") + index
            text: modelData
            checkable: true
            checked: menu.checkedIndex === index
            onTriggered: menu.chosen(index)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
