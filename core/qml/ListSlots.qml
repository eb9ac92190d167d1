import QtQuick

// A list view makes its header and footer in a context of its own, where Qt 6.4 refuses the
// components of a file with bound components. Such a file gives its list this empty slot, sized
// by what it puts into it:
//
//     ListView { id: list; header: slots.slot }
//     ListSlots { id: slots }
//     Item { parent: list.headerItem; width: list.width; height: 40 }
QtObject {
    property Component slot: Item {
        width: childrenRect.width
        height: childrenRect.height
    }
}
