import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// A row of the settings screen: the leading symbol in the accent colour, the title with an
// optional second line, and a chevron when the row leads somewhere.
RowLayout {
    id: cell

    required property string title
    property string subtitle: ""
    required property string image
    property bool showChevron: false

    spacing: 12

    SymbolImage {
        Layout.preferredWidth: 30
        objectName: "cellSymbol"
        name: cell.image
        imageScale: "large"
        color: Colors.accentBlue
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        Label {
            objectName: "cellTitle"
            Layout.fillWidth: true
            text: cell.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.label
            elide: Text.ElideRight
        }
        Label {
            objectName: "cellSubtitle"
            Layout.fillWidth: true
            visible: cell.subtitle !== ""
            text: cell.subtitle
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appFootnote.pixelSize
            color: Colors.secondaryLabel
            elide: Text.ElideRight
        }
    }
    SymbolImage {
        visible: cell.showChevron
        name: "chevron.right"
        color: Colors.placeholderText
    }
}
