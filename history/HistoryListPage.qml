import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core
import Penmoria.History

// The root of the history's stack: "Chats" with "Close", the search field, and the list of saved
// chats or its empty state.
Page {
    id: page

    required property HistoryListModel chats

    signal closeRequested()
    signal openRequested(int row)
    signal deleteRequested(real primaryKey)

    readonly property alias searchField: searchField
    readonly property alias list: list
    readonly property alias closeButton: closeButton

    // Moves the keyboard to the list when it has rows, else to the search field.
    function focusContent() {
        if (list.visible && list.count > 0) {
            if (list.currentIndex < 0)
                list.currentIndex = 0
            list.forceActiveFocus()
        } else {
            searchField.forceActiveFocus()
        }
    }

    background: Rectangle { color: Colors.systemBackground }

    // Shown first: the keyboard is in the search field; back from a chat: on the list again.
    StackView.onActivated: {
        if (list.visible && list.count > 0 && list.currentIndex >= 0)
            list.forceActiveFocus()
        else
            searchField.forceActiveFocus()
    }

    header: ColumnLayout {
        spacing: 0
        Item {
            Layout.fillWidth: true
            implicitHeight: 52
            ToolButton {
                id: closeButton
                objectName: "closeButton"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 40
                implicitHeight: 40
                Accessible.name: "Close"
                ToolTip.text: "Close"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: page.closeRequested()
                background: Rectangle {
                    radius: 8
                    color: closeButton.hovered ? Colors.secondarySystemBackground : "transparent"
                }
                contentItem: Item {
                    AppToolbarButton {
                        anchors.centerIn: parent
                        height: parent.height
                        color: Colors.label
                        symbol: "xmark"
                        title: "Close"
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                text: "Chats"
                font.pixelSize: Fonts.appBody.pixelSize
                font.weight: Font.DemiBold
                color: Colors.label
            }
        }
        TextField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            placeholderText: "Search"
            leftPadding: 34
            font.pixelSize: Fonts.appBody.pixelSize
            color: Colors.label
            placeholderTextColor: Colors.secondaryLabel
            selectByMouse: true
            text: page.chats.searchText
            onTextEdited: page.chats.searchText = text
            Keys.onDownPressed: page.focusContent()
            background: Rectangle {
                implicitHeight: 36
                radius: 10
                color: Colors.secondarySystemBackground
                SymbolImage {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    color: Colors.secondaryLabel
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.fill: parent
        visible: page.chats.content === HistoryListModel.Content.rows
        enabled: visible
        clip: true
        model: page.chats
        currentIndex: -1
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 400
        ScrollBar.vertical: ScrollBar {}
        delegate: HistoryRow {
            width: ListView.view.width
            selected: ListView.isCurrentItem && ListView.view.activeFocus
            onOpenRequested: index => page.openRequested(index)
            onDeleteRequested: primaryKey => page.deleteRequested(primaryKey)
        }
        // A new search lists from its first row.
        Connections {
            target: page.chats
            function onSearchTextChanged() {
                list.currentIndex = -1
                list.positionViewAtBeginning()
            }
        }
        // The search fills more rows as the end comes into view.
        onAtYEndChanged: if (atYEnd && page.chats.canFetchMore(page.chats.index(-1, 0))) page.chats.fetchMore(page.chats.index(-1, 0))
        Keys.onReturnPressed: if (currentIndex >= 0) page.openRequested(currentIndex)
        Keys.onEnterPressed: if (currentIndex >= 0) page.openRequested(currentIndex)
        Keys.onDeletePressed: if (currentIndex >= 0) page.deleteRequested(page.chats.primaryKeyAt(currentIndex))
        Keys.onUpPressed: event => {
            if (currentIndex <= 0)
                searchField.forceActiveFocus()
            else
                event.accepted = false
        }
    }

    EmptyContentView {
        objectName: "noChats"
        anchors.fill: parent
        visible: page.chats.content === HistoryListModel.Content.noChats
        title: "No Chats"
        message: "Your chat history will appear here."
        image: "bubble.right.circle.fill"
        imageSize: 75
    }

    EmptyContentView {
        objectName: "noResults"
        anchors.fill: parent
        visible: page.chats.content === HistoryListModel.Content.noResults
        title: "No Results Found"
        message: "We couldn\u2019t find any chats matching your search."
        image: "magnifyingglass.circle.fill"
        imageSize: 75
    }
}
