import QtQuick
import Penmoria.Core

// A system symbol by name, drawn as a glyph of the symbol font. Its size follows a text size and an
// image scale, as symbols beside text do.
Text {
    id: root

    required property string name
    // The size of the text the symbol stands with.
    property real textSize: Fonts.appBody.pixelSize
    // "small", "medium" or "large".
    property string imageScale: "medium"
    // Regular or Font.Bold. The font has one face: a bold symbol is made bolder by the font system,
    // any lighter weight draws the regular face's pixels through a font engine of its own.
    property int weight: Font.Normal

    readonly property real scaleFactor: imageScale === "large" ? 1.3 : imageScale === "small" ? 0.8 : 1.0

    text: Symbols.glyph(name)
    font.family: Symbols.fontFamily
    font.pixelSize: Math.round(textSize * scaleFactor)
    font.weight: weight
    color: Colors.label
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
