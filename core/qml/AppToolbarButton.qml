import QtQuick
import Penmoria.Core

// The label of a toolbar button: its symbol at the large image scale in the body font and the given
// colour, in a frame 96 points high (no width of its own) with the content at its trailing edge. The
// title is not drawn; it names the button for assistive technology.
Item {
    id: root

    required property color color
    required property string symbol
    property string title

    implicitWidth: glyph.implicitWidth
    implicitHeight: 96

    Accessible.role: Accessible.Graphic
    Accessible.name: title

    SymbolImage {
        id: glyph
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        color: root.color
        textSize: Fonts.appBody.pixelSize
        imageScale: "large"
    }
}
