import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 900
    height: 760
    minimumWidth: 420
    minimumHeight: 520
    visible: true
    title: "Penmoria"
}
