import QtQuick
import QtQuick.Controls.Basic
import Penmoria.Core

MenuSeparator {
    property bool shown: true

    visible: shown
    height: shown ? implicitHeight : 0
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: Colors.separator
    }
}
