import QtQuick
import QtQuick.Controls.Basic

// What the entry that opens a menu as a submenu shows. Apart from ThemedMenu so that MenuEntry can
// read it without depending on ThemedMenu, whose entries it draws.
Menu {
    property string symbol
    property bool entryShown: true
}
