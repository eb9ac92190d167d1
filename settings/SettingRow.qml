import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Settings

// A button row of the settings screen: a SettingCell over the whole width, clickable anywhere, with
// an optional value at the trailing edge (the pickers show their choice there).
AbstractButton {
    id: row

    required property string image
    property bool showChevron: true
    property string value: ""
    property string subtitle: ""

    focusPolicy: Qt.StrongFocus
    // Return and Enter press a focused row, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.name: text
    Accessible.role: Accessible.Button
    implicitHeight: Math.max(52, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8

    background: Rectangle {
        color: row.hovered || row.visualFocus ? Colors.tertiarySystemGroupedBackground : Colors.secondarySystemGroupedBackground
        border.width: row.visualFocus ? 2 : 0
        border.color: Colors.accentBlue
    }
    contentItem: RowLayout {
        spacing: 8
        SettingCell {
            Layout.fillWidth: true
            title: row.text
            subtitle: row.subtitle
            image: row.image
            showChevron: row.showChevron
        }
        Label {
            objectName: "rowValue"
            visible: row.value !== ""
            text: row.value
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.accentBlue
        }
        SymbolImage {
            visible: row.value !== ""
            name: "chevron.down"
            imageScale: "small"
            color: Colors.accentBlue
        }
    }
}
