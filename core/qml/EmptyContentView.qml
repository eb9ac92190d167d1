import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

// The shared empty-state block: a symbol, a bold title and a secondary message, centred.
Item {
    id: root

    required property string title
    required property string message
    required property string image
    required property real imageSize

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32

    FontMetrics {
        id: bodyMetrics
        font: Fonts.appBody
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(560, root.width - 32)
        spacing: 6

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.image
            // The glyph's em square is the symbol's frame.
            font.pixelSize: root.imageSize
            height: root.imageSize + 16
            verticalAlignment: Text.AlignTop
            color: Colors.placeholderText
        }
        Label {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appTitle.pixelSize
            font.weight: Font.Bold
            color: Colors.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            // Longer than three lines: first shrinks to 0.8 of its size, then is cut.
            width: parent.width
            height: Math.min(implicitHeight, bodyMetrics.height * 3)
            text: root.message
            textFormat: Text.StyledText
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            fontSizeMode: Text.VerticalFit
            minimumPixelSize: Math.round(Fonts.appBody.pixelSize * 0.8)
        }
    }
}
