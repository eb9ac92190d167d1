pragma ComponentBehavior: Bound

import QtQuick
import Penmoria.Core

// A menu-style picker's options: one checkable entry per label, the current one checked. Choosing
// one reports its index.
ThemedMenu {
    // Not `menu`: an entry's own `menu` property would hide that name in the delegate.
    id: optionMenu

    required property var labels
    required property int checkedIndex
    // Prefix of the entries' object names; the index follows.
    property string entryName: "option_"

    signal chosen(int index)

    Instantiator {
        model: optionMenu.labels
        delegate: MenuEntry {
            required property int index
            required property string modelData
            objectName: optionMenu.entryName + index
            text: modelData
            checkable: true
            checked: optionMenu.checkedIndex === index
            onTriggered: optionMenu.chosen(index)
        }
        onObjectAdded: (index, object) => optionMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => optionMenu.removeItem(object)
    }
}
