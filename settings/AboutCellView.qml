import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Penmoria.Core

// The about block at the end of the settings: the app icon with the version, and the maker.
ColumnLayout {
    spacing: 20

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        AssetImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            name: "appIconPreview"
        }
        Label {
            objectName: "versionLabel"
            Layout.alignment: Qt.AlignHCenter
            text: "v" + AppInformation.appVersion
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appFootnote.pixelSize
            color: Colors.secondaryLabel
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Made in the 🇺🇸 by"
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appSubheadline.pixelSize
            font.weight: Font.Medium
            color: Colors.secondaryLabel
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Brightfen Software"
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appSubheadline.pixelSize
            font.weight: Font.Bold
            color: Colors.label
        }
    }
}
