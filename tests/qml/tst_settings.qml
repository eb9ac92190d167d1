import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport
import Penmoria.Core

// The settings sheet opened from the workspace's toolbar: each row writes its setting at once or
// opens its own sheet, and the sheet closes by every means with the keyboard back in the prompt.
WorkspaceTestCase {
    name: "SettingsSheet"

    readonly property var keys: ["selectedAgeLevel", "bubbleColor", "selectedModel2"]

    function prepareTest() {
        for (const key of keys)
            TestSupport.removeSetting(key)
        TestSupport.clearOpenedUrls()
    }

    function finishTest() {
        for (const key of keys)
            TestSupport.removeSetting(key)
        TestSupport.setSetting("hapticFeedback", true)
    }

    function openSettings() {
        mouseClick(findChild(view.header, "settingsButton"))
        const sheet = view.sheets.settingsSheet
        tryVerify(() => sheet.opened && sheet.screen !== null)
        verify(view.model.settingsViewPresented)
        const screen = sheet.screen as SettingsView
        wait(20)
        return screen
    }

    function row(screen, name) {
        const item = findChild(screen, name)
        verify(item, name)
        return item
    }

    function rowValue(screen, name) {
        return findChild(row(screen, name), "rowValue").text
    }

    // Chooses an entry of a row's menu with the mouse.
    function chooseFromMenu(screen, rowName, menu, entryName) {
        mouseClick(row(screen, rowName))
        tryVerify(() => menu.opened)
        const entry = menuEntry(menu, entryName)
        verify(entry, entryName)
        mouseClick(entry)
        tryVerify(() => !menu.visible)
    }

    function activeFocusItem() {
        return view.Window.activeFocusItem
    }

    function test_defaultsShowWithNothingStored() {
        TestSupport.removeSetting("hapticFeedback")
        const screen = openSettings()
        compare(rowValue(screen, "ageLevelRow"), "18+")
        compare(rowValue(screen, "bubbleColorRow"), "Default")
        verify(screen.hapticsSwitch.checked)
        compare(findChild(screen, "versionLabel").text, "v" + AppInformation.appVersion)
        // The about block sits in the middle of the sheet.
        for (const name of ["versionLabel", "makerLine"]) {
            const label = findChild(screen, name)
            const centre = label.mapToItem(screen, label.width / 2, 0).x
            verify(Math.abs(centre - screen.width / 2) < 2, name + " centred at " + centre + " of " + screen.width)
        }
    }

    function test_ageLevelIsWrittenAtOnce() {
        const screen = openSettings()
        chooseFromMenu(screen, "ageLevelRow", screen.ageLevelMenu, "ageLevel_2")
        compare(TestSupport.setting("selectedAgeLevel"), "11-13")
        compare(rowValue(screen, "ageLevelRow"), "11-13")

        // The keyboard: the row opens its menu, the arrows walk it, Return chooses.
        row(screen, "ageLevelRow").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => screen.ageLevelMenu.opened)
        compare(keyboardReachable(screen.ageLevelMenu), ["18+", "14-17", "11-13", "4-10"])
        // The walk ends on the first entry; one step down is the second.
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryVerify(() => !screen.ageLevelMenu.visible)
        compare(TestSupport.setting("selectedAgeLevel"), "14-17")
    }

    function test_hapticsSwitchAndRowWriteTheKey() {
        const screen = openSettings()
        mouseClick(screen.hapticsSwitch)
        compare(TestSupport.setting("hapticFeedback"), false)
        verify(!screen.hapticsSwitch.checked)
        // The row toggles as the switch does, from the keyboard too.
        row(screen, "hapticsRow").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(TestSupport.setting("hapticFeedback"), true)
        verify(screen.hapticsSwitch.checked)
        mouseClick(row(screen, "hapticsRow"), 40, row(screen, "hapticsRow").height / 2)
        compare(TestSupport.setting("hapticFeedback"), false)
        // A change from elsewhere shows here.
        TestSupport.setSetting("hapticFeedback", true)
        verify(screen.hapticsSwitch.checked)
    }

    function test_bubbleColorIsTheWorkspacesChoice() {
        const screen = openSettings()
        chooseFromMenu(screen, "bubbleColorRow", screen.bubbleColorMenu, "bubbleColor_3")
        compare(TestSupport.setting("bubbleColor"), ThemeColor.rawValues[3])
        compare(rowValue(screen, "bubbleColorRow"), ThemeColor.labels[3])
        compare(view.model.themeColor, 3)
        // The workspace's own choice shows here.
        view.model.themeColor = 1
        compare(rowValue(screen, "bubbleColorRow"), ThemeColor.labels[1])
        verify(menuEntry(screen.bubbleColorMenu, "bubbleColor_1").checked)
        verify(!menuEntry(screen.bubbleColorMenu, "bubbleColor_3").checked)
    }

    function test_rowsOpenTheirOwnSheets_data() {
        return [
            { tag: "AI Models", row: "modelsRow", sheet: "modelsSheet", flag: "modelsViewPresented", type: "ModelsView" },
            { tag: "Voices", row: "voicesRow", sheet: "voicesSheet", flag: "voicesViewPresented", type: "VoicesView" },
            { tag: "Contact Us", row: "contactRow", sheet: "supportSheet", flag: "supportViewPresented", type: "SupportView" },
        ]
    }

    function test_rowsOpenTheirOwnSheets(data) {
        const screen = openSettings()
        const sheet = screen[data.sheet]
        for (const how of ["close button", "escape", "outside"]) {
            TestSupport.clearConsole()
            if (how === "escape") {
                row(screen, data.row).forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
            } else {
                mouseClick(row(screen, data.row))
            }
            tryVerify(() => sheet.opened && sheet.screen !== null, 3000, how)
            verify(screen.model[data.flag])
            verify(String(sheet.screen).startsWith(data.type), String(sheet.screen))
            wait(20)
            if (how === "close button")
                mouseClick(sheet.screen.bar.closeButton)
            else if (how === "escape") {
                keyClick(Qt.Key_Escape)
            } else
                mouseClick(view, 4, 4)
            tryVerify(() => !sheet.visible, 3000, how)
            verify(!screen.model[data.flag], how)
            // Only the inner sheet went: the settings stay.
            verify(view.sheets.settingsSheet.visible, how)
            verify(view.model.settingsViewPresented, how)
            const logged = TestSupport.consoleLines().filter(l => l.startsWith("Changed model to "))
            compare(logged, data.row === "modelsRow" ? ["Changed model to gpt4o"] : [], how)
        }
    }

    function test_storeAndMakerPagesOpen() {
        const screen = openSettings()
        mouseClick(row(screen, "reviewRow"))
        mouseClick(row(screen, "privacyRow"))
        row(screen, "termsRow").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        // The desktop has no store app: "Review" opens the store's web page.
        compare(TestSupport.openedUrls(), [AppInformation.desktopReviewURL, AppInformation.privacyPolicyURL,
                                           AppInformation.termsOfUseURL])
        verify(view.sheets.settingsSheet.visible)

        TestSupport.setClipboardText("")
        chooseFromMenu(screen, "shareRow", screen.shareMenu, "shareCopy")
        compare(TestSupport.clipboardText(), AppInformation.appStoreShareURL)
        TestSupport.clearOpenedUrls()
        chooseFromMenu(screen, "shareRow", screen.shareMenu, "shareMail")
        const opened = TestSupport.openedUrls()
        compare(opened.length, 1)
        verify(opened[0].startsWith("mailto:?body="), opened[0])
        compare(decodeURIComponent(opened[0].slice("mailto:?body=".length)), AppInformation.appStoreShareURL)
    }

    function test_closingByEveryMeansFocusesThePrompt_data() {
        return [{ tag: "close button" }, { tag: "escape" }, { tag: "outside" }]
    }

    function test_closingByEveryMeansFocusesThePrompt(data) {
        const screen = openSettings()
        verify(!view.isPromptFocused)
        if (data.tag === "close button")
            mouseClick(screen.bar.closeButton)
        else if (data.tag === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(view, 4, 4)
        tryVerify(() => !view.sheets.settingsSheet.visible)
        verify(!view.model.settingsViewPresented)
        tryVerify(() => view.isPromptFocused)
        // A new view model at the next opening.
        const again = openSettings()
        verify(again.model !== null)
        verify(!again.model.modelsViewPresented && !again.model.voicesViewPresented && !again.model.supportViewPresented)
    }

    function test_closingWhileAnAnswerRunsLeavesTheKeyboardAlone() {
        TestSupport.setDefaultAnswer("one two three four five six seven eight", 150)
        send("Count slowly.")
        tryVerify(() => view.model.isLoading)
        const screen = openSettings()
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.sheets.settingsSheet.visible)
        wait(50)
        verify(!view.isPromptFocused)
        waitForAnswer()
    }

    // Tab walks every row and the close button, and leaves neither the sheet nor for a hidden item.
    function test_tabReachesEveryRowAndNothingElse() {
        const screen = openSettings()
        const met = []
        for (let i = 0; i < 30; ++i) {
            keyClick(Qt.Key_Tab)
            const item = activeFocusItem()
            verify(item, "something holds the keyboard")
            verify(item.visible && item.enabled, "reached a hidden item: " + item)
            let inside = false
            for (let p = item; p; p = p.parent)
                if (p === screen)
                    inside = true
            verify(inside, "Tab left the sheet for " + item + " " + item.objectName)
            if (item.objectName && !met.includes(item.objectName))
                met.push(item.objectName)
        }
        for (const name of ["closeButton", "ageLevelRow", "modelsRow", "voicesRow", "hapticsRow", "bubbleColorRow",
                            "contactRow", "reviewRow", "shareRow", "privacyRow", "termsRow"])
            verify(met.includes(name), name + " not reached; met " + met)
        // Tab order follows the screen from top to bottom.
        const order = met.filter(n => n.endsWith("Row"))
        compare(order, ["ageLevelRow", "modelsRow", "voicesRow", "hapticsRow", "bubbleColorRow",
                        "contactRow", "reviewRow", "shareRow", "privacyRow", "termsRow"])
        // The focused row is scrolled into view.
        row(screen, "termsRow").forceActiveFocus(Qt.TabFocusReason)
        wait(50)
        const terms = row(screen, "termsRow")
        const pos = terms.mapToItem(screen, 0, 0)
        verify(pos.y >= 0 && pos.y + terms.height <= screen.height, "terms row at " + pos.y)
    }
}
