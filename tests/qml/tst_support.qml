import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport
import Penmoria.Core

// The support screen, reached through the settings: its mail rows hand the desktop one exact
// mailto: address, and are off where no mail client is installed; its status rows open the same
// pages as the model picker's "Service Status" menu.
WorkspaceTestCase {
    name: "SupportScreen"

    readonly property string supportAddress: "support@brightfen.com"
    readonly property string debugHead: "\n".repeat(12) + "-".repeat(36)
        + "\n\nPlease don't remove the info below for debug purposes:\n\n"
    readonly property var statusRows: ["status_openAI", "status_spaceXAI", "status_anthropic", "status_google"]

    function prepareTest() {
        TestSupport.clearOpenedUrls()
        TestSupport.setMailHandlerInstalled(true)
    }

    function finishTest() {
        TestSupport.setMailHandlerInstalled(true)
    }

    function openSupport() {
        mouseClick(findChild(view.header, "settingsButton"))
        const settingsSheet = view.sheets.settingsSheet
        tryVerify(() => settingsSheet.opened && settingsSheet.screen !== null)
        const settings = settingsSheet.screen as SettingsView
        wait(20)
        mouseClick(findChild(settings, "contactRow"))
        tryVerify(() => settings.supportSheet.opened && settings.supportSheet.screen !== null)
        wait(20)
        return settings.supportSheet.screen as SupportView
    }

    function row(screen, name) {
        const item = findChild(screen, name)
        verify(item, name)
        return item
    }

    // The one address opened since the last check, split into its parts and decoded.
    function takeMail() {
        const opened = TestSupport.openedUrls()
        compare(opened.length, 1, String(opened))
        TestSupport.clearOpenedUrls()
        const url = opened[0]
        // Nothing in the address is left unencoded for the mail client to guess at.
        verify(!/[\s+]/.test(url), url)
        const match = /^mailto:([^?]*)\?subject=([^&]*)&body=([^&]*)$/.exec(url)
        verify(match, url)
        return { to: decodeURIComponent(match[1]), subject: decodeURIComponent(match[2]),
                 body: decodeURIComponent(match[3]) }
    }

    function expectedBody() {
        return debugHead + "Penmoria Version: " + AppInformation.appVersion
            + "\nDevice Type: " + AppInformation.deviceModelIdentifier
            + "\nOS Version: " + AppInformation.osVersion
    }

    function test_mailRowsOpenTheExactAddress_data() {
        return [
            { tag: "Ask a Question", row: "askQuestion", subject: "Penmoria Question", key: Qt.Key_Space },
            { tag: "Report a Bug", row: "reportBug", subject: "Penmoria Bug Report", key: Qt.Key_Return },
            { tag: "Request a Feature", row: "requestFeature", subject: "Penmoria Feature Request", key: Qt.Key_Enter },
        ]
    }

    function test_mailRowsOpenTheExactAddress(data) {
        const screen = openSupport()
        verify(row(screen, data.row).enabled)
        mouseClick(row(screen, data.row))
        const mail = takeMail()
        compare(mail.to, supportAddress)
        compare(mail.subject, data.subject)
        // Line breaks travel as CRLF in a mailto: body.
        compare(mail.body, expectedBody().replace(/\n/g, "\r\n"))
        verify(AppInformation.osVersion.length > 0 && AppInformation.deviceModelIdentifier.length > 0)
        // The screen stays, and so do the settings under it.
        verify(view.sheets.settingsSheet.visible)
        verify(screen.visible)

        // The keyboard opens the same mail.
        row(screen, data.row).forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        const again = takeMail()
        compare(again, mail)
    }

    function test_withoutAMailClientTheMailRowsAreOff() {
        TestSupport.setMailHandlerInstalled(false)
        let screen = openSupport()
        for (const name of ["askQuestion", "reportBug", "requestFeature"]) {
            verify(!row(screen, name).enabled, name)
            mouseClick(row(screen, name))
        }
        compare(TestSupport.openedUrls(), [])
        // Tab reaches the status rows only.
        const met = []
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            const item = view.Window.activeFocusItem
            verify(item && item.visible && item.enabled, "reached " + item)
            if (item.objectName && !met.includes(item.objectName))
                met.push(item.objectName)
        }
        for (const name of statusRows)
            verify(met.includes(name), name + " not reached: " + met)
        for (const name of ["askQuestion", "reportBug", "requestFeature"])
            verify(!met.includes(name), name + " reached while off")
        for (const name of statusRows)
            verify(row(screen, name).enabled)

        // Installing a mail client counts the next time the screen is made.
        mouseClick(screen.bar.closeButton)
        const settings = view.sheets.settingsSheet.screen as SettingsView
        tryVerify(() => !settings.supportSheet.visible)
        TestSupport.setMailHandlerInstalled(true)
        mouseClick(findChild(settings, "contactRow"))
        tryVerify(() => settings.supportSheet.opened && settings.supportSheet.screen !== null)
        screen = settings.supportSheet.screen as SupportView
        verify(row(screen, "reportBug").enabled)
    }

    function test_statusRowsOpenTheModelPickersPages() {
        const screen = openSupport()
        for (const name of statusRows)
            mouseClick(row(screen, name))
        const pages = TestSupport.openedUrls()
        compare(pages, ["https://status.openai.com", "https://status.x.ai", "https://status.anthropic.com",
                        "https://aistudio.google.com/status"])
        verify(screen.visible)

        // The model picker's "Service Status" menu opens the same four.
        mouseClick(screen.bar.closeButton)
        const settings = view.sheets.settingsSheet.screen as SettingsView
        tryVerify(() => !settings.supportSheet.visible)
        TestSupport.clearOpenedUrls()
        mouseClick(findChild(settings, "modelsRow"))
        tryVerify(() => settings.modelsSheet.opened && settings.modelsSheet.screen !== null)
        const models = settings.modelsSheet.screen as ModelsView
        for (const name of statusRows) {
            mouseClick(models.bar.titleButton)
            const menu = models.bar.titleMenu
            tryVerify(() => menu.opened)
            mouseClick(menuEntry(menu, name))
            tryVerify(() => !menu.visible)
        }
        compare(TestSupport.openedUrls(), pages)
    }
}
