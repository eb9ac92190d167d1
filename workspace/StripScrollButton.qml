import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// A round arrow at one edge of the example strip, shown while there is more to that side. It is for
// the mouse: the keyboard walks the cards themselves.
AbstractButton {
    id: button

    required property string symbol

    width: 32
    height: 32
    focusPolicy: Qt.NoFocus
    // Hidden means also out of reach.
    enabled: visible

    background: Rectangle {
        radius: width / 2
        color: button.hovered ? Colors.tertiarySystemBackground : Colors.systemBackground
        border.width: 1
        border.color: Colors.separator
    }
    contentItem: SymbolImage {
        name: button.symbol
        color: Colors.secondaryLabel
    }
}
