import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Penmoria.Core

// One onboarding page: the picture on its circle, the title and the text, kept at the top.
Item {
    id: page

    required property string title
    required property string subtitle
    required property string image
    required property bool isAppIcon

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: 46
        spacing: 50

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: page.isAppIcon ? 125 : 100
            implicitHeight: page.isAppIcon ? 125 : 100
            Rectangle {
                anchors.centerIn: parent
                width: 100
                height: 100
                radius: 50
                color: page.isAppIcon ? "transparent" : Colors.accentBlue
            }
            AssetImage {
                objectName: "pageImage"
                anchors.centerIn: parent
                width: page.isAppIcon ? 125 : 50
                height: width
                name: page.image
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 400
            spacing: 8
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                text: page.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Fonts.appTitle.pixelSize
                font.weight: Font.Bold
                color: Colors.label
            }
            Label {
                objectName: "pageText"
                Layout.fillWidth: true
                text: page.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Fonts.appTitle3.pixelSize
                color: Colors.secondaryLabel
            }
        }

        Item { Layout.fillHeight: true }
    }
}
