import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport

// The settings screen's sync row: the import state and the summary's symbol, and the sync folder
// chosen or forgotten with the mouse and the keyboard, the dialog made only when first asked for.
WorkspaceTestCase {
    name: "SyncRow"

    function prepareTest() {
        TestSupport.removeSetting("syncFolder")
    }

    function finishTest() {
        TestSupport.removeSetting("syncFolder")
    }

    function openRow() {
        mouseClick(findChild(view.header, "settingsButton"))
        const sheet = view.sheets.settingsSheet
        tryVerify(() => sheet.opened && sheet.screen !== null)
        const screen = sheet.screen as SettingsView
        const cell = screen.cloudSyncCell
        // Scrolled into view, as a user would.
        let flickable = cell.parent
        while (flickable && !(flickable instanceof Flickable))
            flickable = flickable.parent
        flickable.contentY = Math.max(0, flickable.contentHeight - flickable.height)
        wait(20)
        return cell
    }

    function test_rowShowsTheImportStateAndTheSummarySymbol() {
        const cell = openRow()
        const syncCell = findChild(cell, "syncCell")
        compare(findChild(syncCell, "cellTitle").text, cell.model.title)
        verify(["Sync Did Not Start", "Sync In Progress", "Sync Successful", "Sync Failed"].indexOf(cell.model.title) >= 0)
        compare(findChild(syncCell, "cellSubtitle").visible, cell.model.subtitle !== "")
        compare(findChild(syncCell, "cellSymbol").name, cell.model.symbolName)
        verify(cell.model.symbolName.indexOf("icloud") >= 0)
        compare(findChild(cell, "syncFolderLabel").text.indexOf("No sync folder chosen."), 0)
    }

    function test_folderDialogIsMadeOnFirstUseAndCancelChangesNothing() {
        const cell = openRow()
        verify(cell.folderDialogLoader.item === null)
        verify(!cell.forgetButton.visible && !cell.forgetButton.enabled)
        mouseClick(cell.chooseButton)
        tryVerify(() => cell.folderDialogLoader.item !== null && cell.folderDialogLoader.item.visible)
        const dialog = cell.folderDialogLoader.item
        dialog.reject()
        tryVerify(() => !dialog.visible)
        compare(TestSupport.setting("syncFolder"), undefined)

        // The keyboard opens the same dialog again.
        cell.chooseButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => dialog.visible)
        dialog.reject()
        tryVerify(() => !dialog.visible)
    }

    function test_aChosenFolderIsShownAndForgotten() {
        const missing = TestSupport.fileUrl("NotMountedYet").toString().replace("file://", "")
        TestSupport.setSetting("syncFolder", missing)
        const cell = openRow()
        compare(findChild(cell, "syncFolderLabel").text, "Sync folder: " + missing)
        verify(cell.forgetButton.visible && cell.forgetButton.enabled)

        cell.forgetButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(TestSupport.setting("syncFolder"), undefined)
        verify(!cell.forgetButton.visible)
        compare(findChild(cell, "syncFolderLabel").text.indexOf("No sync folder chosen."), 0)
        // Hidden, it is out of the keyboard's reach.
        cell.chooseButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Backtab)
        verify(view.Window.activeFocusItem !== cell.forgetButton)
    }
}
