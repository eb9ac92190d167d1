import QtQuick
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport
import Penmoria.Core

WorkspaceTestCase {
    name: "ModelPicker"

    function initTestCase() {
        TestSupport.removeSetting("selectedModel2")
    }

    function cleanup() {
        TestSupport.removeSetting("selectedModel2")
    }

    // Opens the picker from the title menu and waits until its screen is up.
    function openPicker() {
        const menu = openTitleMenu()
        mouseClick(menuEntry(menu, "titleModels"))
        const sheet = view.sheets.modelsSheet
        tryVerify(() => sheet.opened && sheet.screen !== null && !view.titleMenu.visible)
        const screen = sheet.screen as ModelsView
        wait(20)
        return screen
    }

    function card(screen, type) {
        return findChild(screen, "card_" + type)
    }

    function sectionNames(screen) {
        const names = []
        for (let i = 0; i < screen.sectionRepeater.count; ++i)
            names.push(screen.sectionRepeater.itemAt(i).displayName)
        return names
    }

    function test_pickedModelAnswersTheNextRequest() {
        const screen = openPicker()
        compare(sectionNames(screen), ["OpenAI", "SpaceXAI", "Anthropic", "Google"])
        verify(card(screen, "gpt4o").selected)

        mouseClick(screen.searchField)
        keyClick("x"); keyClick("a"); keyClick("i")
        tryCompare(screen.model, "searchText", "xai")
        compare(sectionNames(screen), ["SpaceXAI"])

        mouseClick(card(screen, "grok45"))
        compare(TestSupport.setting("selectedModel2"), "grok45")
        tryVerify(() => !view.sheets.modelsSheet.visible)
        verify(!view.model.modelsViewPresented)
        tryVerify(() => TestSupport.consoleLines().indexOf("Changed model to grok45") >= 0)
        compare(TestSupport.selectionHaptics(), 2) // the menu entry and the card

        TestSupport.clearRequests()
        send("Name three rivers.")
        waitForAnswer()
        compare(TestSupport.lastRequestJson().model, TestSupport.modelID("grok45"))
    }

    function test_closingWithoutChoosingStillLogs() {
        TestSupport.setSetting("selectedModel2", "gpt54")
        let screen = openPicker()
        mouseClick(screen.bar.closeButton)
        tryVerify(() => !view.sheets.modelsSheet.visible)
        compare(TestSupport.setting("selectedModel2"), "gpt54")
        verify(TestSupport.consoleLines().indexOf("Changed model to gpt54") >= 0)

        // Escape closes it the same way; a stored search type is replaced on showing.
        TestSupport.setSetting("selectedModel2", "gpt4oSearch")
        TestSupport.clearConsole()
        screen = openPicker()
        compare(TestSupport.setting("selectedModel2"), "gpt4o")
        // A new picker every time: the search is empty again.
        compare(screen.searchField.text, "")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !view.sheets.modelsSheet.visible)
        verify(TestSupport.consoleLines().indexOf("Changed model to gpt4o") >= 0)
    }

    function test_infoButtonShowsDetailsWithoutChoosing() {
        const screen = openPicker()
        const cell = card(screen, "gpt41") as AIModelCell
        mouseClick(cell.infoButton)
        tryVerify(() => cell.infoAlert.opened)
        compare(cell.infoAlert.title, cell.name)
        compare(cell.infoAlert.message, cell.details)
        verify(cell.details.length > 0)
        mouseClick(cell.infoAlert.closeButton)
        tryVerify(() => !cell.infoAlert.visible)
        verify(view.sheets.modelsSheet.visible)
        compare(TestSupport.setting("selectedModel2"), undefined)
    }

    function test_keyboardChoosesACard() {
        const screen = openPicker()
        const target = card(screen, "gpt41")
        target.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(TestSupport.setting("selectedModel2"), "gpt41")
        tryVerify(() => !view.sheets.modelsSheet.visible)
    }

    function test_emptySearchShowsTheEmptyState() {
        const screen = openPicker()
        const empty = findChild(screen, "emptyState")
        verify(!empty.visible)
        screen.searchField.forceActiveFocus()
        keyClick("q"); keyClick("q"); keyClick("q")
        tryVerify(() => empty.visible)
        compare(screen.sectionRepeater.count, 0)
    }

    function test_statusBadge_data() {
        return [
            { tag: "operational", body: '{"status":{"description":"All Systems Operational"}}', badge: false },
            { tag: "degraded", body: '{"status":{"description":"Degraded Performance"}}', badge: true, color: Colors.yellow },
            { tag: "partial in capitals", body: '{"status":{"description":"PARTIAL OUTAGE"}}', badge: true, color: Colors.yellow, text: "PARTIAL OUTAGE" },
            { tag: "major", body: '{"status":{"description":"Major Outage"}}', badge: true, color: Colors.red },
            { tag: "unknown words", body: '{"status":{"description":"Under Maintenance"}}', badge: false },
            { tag: "not json", body: 'Service Unavailable', badge: false, logs: true },
            { tag: "wrong shape", body: '{"status":"Major Outage"}', badge: false },
        ]
    }

    function test_statusBadge(data) {
        TestSupport.enqueueStatus("/api/v2/status.json", 200, data.body)
        const screen = openPicker()
        tryVerify(() => !screen.model.fetchingStatus, 5000)
        const openAI = screen.sectionRepeater.itemAt(0) as ProviderSection
        compare(openAI.statusBadge.visible, data.badge)
        if (data.badge) {
            const label = findChild(openAI.statusBadge, "statusBadgeText")
            compare(label.text, data.text ?? JSON.parse(data.body).status.description)
            compare(label.color, data.color)
        }
        const failed = TestSupport.consoleLines().filter(l => l.startsWith("Failed to fetch OpenAI status: "))
        compare(failed.length, data.logs ? 1 : 0)
    }

    function test_closingCancelsASlowFetch() {
        TestSupport.enqueueStall("/api/v2/status.json")
        const screen = openPicker()
        tryVerify(() => screen.model.fetchingStatus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => TestSupport.consoleLines().indexOf("Failed to fetch OpenAI status: cancelled") >= 0)
        tryVerify(() => view.sheets.modelsSheet.screen === null)
    }
}
