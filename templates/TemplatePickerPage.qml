import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.Templates

// The picker screen: "Close", the title and "Add Template" above a search field and the grid of
// tiles in its sections. Rows are built only near the viewport.
FocusScope {
    id: page

    required property TemplatePickerModel picker

    signal closeRequested()
    signal addTemplateRequested()
    signal templateChosen(int tile)

    readonly property alias searchField: searchField
    readonly property alias grid: grid
    readonly property alias closeButton: closeButton
    readonly property alias addButton: addButton
    readonly property alias infoAlert: infoAlert
    readonly property real inset: 16

    Rectangle {
        anchors.fill: parent
        color: Colors.systemGroupedBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 8
            TemplateBarButton {
                id: closeButton
                objectName: "closeButton"
                title: "Close"
                symbol: "xmark"
                labelColor: Colors.label
                onClicked: page.closeRequested()
            }
            Label {
                Layout.fillWidth: true
                text: "Choose Template"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Fonts.appBody.pixelSize
                font.weight: Font.DemiBold
                color: Colors.label
            }
            TemplateBarButton {
                id: addButton
                objectName: "addTemplateButton"
                title: "Add Template"
                symbol: "plus"
                labelColor: Colors.label
                onClicked: page.addTemplateRequested()
            }
        }

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.margins: page.inset
            Layout.topMargin: 4
            placeholderText: "Search"
            placeholderTextColor: Colors.placeholderText
            color: Colors.label
            font.pixelSize: Fonts.appBody.pixelSize
            focus: true
            leftPadding: 34
            onTextChanged: page.picker.searchText = text
            Accessible.name: placeholderText
            // Down moves into the grid.
            Keys.onDownPressed: grid.forceActiveFocus()
            background: Rectangle {
                radius: 10
                color: Colors.tertiarySystemGroupedBackground
                border.width: searchField.activeFocus ? 2 : 0
                border.color: Colors.accentBlue
                SymbolImage {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    color: Colors.placeholderText
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyContentView {
                objectName: "noResults"
                visible: page.picker.noResults
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: page.inset
                title: "No Results Found"
                message: "We couldn’t find any templates matching your search."
                image: "magnifyingglass.circle.fill"
                imageSize: 75
            }

            TemplateGrid {
                id: grid
                objectName: "templateGrid"
                anchors.fill: parent
                anchors.leftMargin: page.inset
                anchors.rightMargin: page.inset
                bottomMargin: page.inset
                picker: page.picker
                onTemplateChosen: function(tile) { page.templateChosen(tile) }
                onLeftAtTop: searchField.forceActiveFocus()
                onInfoRequested: function(name, prompt) { infoAlert.show(name, prompt) }
            }
        }
    }

    TemplateInfoAlert {
        id: infoAlert
    }
}
