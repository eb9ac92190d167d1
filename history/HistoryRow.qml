import QtQuick
import Penmoria.Core
import Penmoria.History

// One saved chat in the history list: a badge, the prompt in bold on one line and two lines of the
// answer's plain text. A click opens the chat; a right-click or long press offers "Delete".
Item {
    id: row

    required property int index
    required property string title
    required property string preview
    required property real primaryKey
    required property bool selected

    signal openRequested(int index)
    signal deleteRequested(real primaryKey)

    // Made at the first right-click or long press: a list of thousands of rows makes few of them.
    readonly property QtObject contextMenu: menuLoader.item

    function openContextMenu() {
        menuLoader.active = true
        const menu = menuLoader.item as HistoryRowMenu
        menu.popup()
    }

    implicitHeight: Math.max(badge.height, content.implicitHeight) + 20

    Rectangle {
        anchors.fill: parent
        color: row.selected ? Colors.secondarySystemBackground
                            : hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
        Rectangle {
            anchors.bottom: parent.bottom
            x: 80
            width: parent.width - x
            height: 1
            color: Colors.separator
        }
    }

    HoverHandler {
        id: hover
    }

    // Anchors and a column rather than layouts: a page of rows is made at once when the sheet opens.
    Rectangle {
        id: badge
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 50
        height: 50
        radius: 25
        color: Colors.secondarySystemBackground
        SymbolImage {
            anchors.centerIn: parent
            name: "bubble.left.and.bubble.right.fill"
            textSize: 25
            color: Colors.placeholderText
        }
    }

    Column {
        id: content
        anchors.left: badge.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appBody.pixelSize
            font.weight: Font.Bold
            color: Colors.label
            maximumLineCount: 1
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Text {
            objectName: "rowPreview"
            width: parent.width
            text: row.preview
            textFormat: Text.PlainText
            font.pixelSize: Fonts.appSubheadline.pixelSize
            color: Colors.secondaryLabel
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
    }

    TapHandler {
        onTapped: row.openRequested(row.index)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: row.openContextMenu()
    }
    TapHandler {
        acceptedDevices: PointerDevice.TouchScreen
        onLongPressed: row.openContextMenu()
    }

    Loader {
        id: menuLoader
        active: false
        sourceComponent: HistoryRowMenu {}
        onLoaded: {
            const menu = item as HistoryRowMenu
            menu.deleteChosen.connect(() => row.deleteRequested(row.primaryKey))
        }
    }
}
