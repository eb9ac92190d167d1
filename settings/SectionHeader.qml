import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// A section's title as written: body font, bold, in the label colour.
Label {
    textFormat: Text.PlainText
    font.pixelSize: Fonts.appBody.pixelSize
    font.weight: Font.Bold
    color: Colors.label
    topPadding: 16
    bottomPadding: 4
}
