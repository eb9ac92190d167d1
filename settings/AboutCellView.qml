import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// The about block at the end of the settings: the app icon with the version, and the maker.
ColumnLayout {
    spacing: 20

    // The labels fill the width and centre their text: a layout grows only as far as its widest
    // filling child lets it, and the block must take the row's whole width to sit in its middle.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        AssetImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            name: "appIconPreview"
        }
        Label {
            objectName: "versionLabel"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "v" + AppInformation.appVersion
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appFootnote.pixelSize
            color: Colors.secondaryLabel
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Label {
            objectName: "makerLine"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Made in the 🇺🇸 by"
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appSubheadline.pixelSize
            font.weight: Font.Medium
            color: Colors.secondaryLabel
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Brightfen Software"
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appSubheadline.pixelSize
            font.weight: Font.Bold
            color: Colors.label
        }
    }
}
