import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.App
import Penmoria.Workspace
import Penmoria.TestSupport

// The application's own window at launch: the prompt field has the keyboard and keeps it, unless
// the first-run pager comes up over it.
TestCase {
    id: testCase
    name: "Launch"
    when: windowShown

    Component {
        id: mainWindow
        Main {}
    }

    function launch(onboardingSeen: bool): ApplicationWindow {
        TestSupport.setSetting("onboardingPresented", onboardingSeen)
        TestSupport.setSetting("firstAppOpen", false)
        const window = createTemporaryObject(mainWindow, testCase) as ApplicationWindow
        verify(window)
        tryVerify(() => window.active, 3000)
        return window
    }

    function workspace(window: ApplicationWindow): PenmoriaView {
        return findChild(window.contentItem, "penmoriaView") as PenmoriaView
    }

    function cleanup() {
        TestSupport.setSetting("onboardingPresented", true)
    }

    function test_promptKeepsTheKeyboardWhenOnboardingWasSeen() {
        const window = launch(true)
        const view = workspace(window)
        const field = view.inputBar.promptField
        tryVerify(() => field.activeFocus, 1000)
        compare(window.activeFocusItem, field)
        // Past the moment the pager would have come up.
        wait(1000)
        verify(!view.model.onboardingViewPresented)
        verify(!view.sheets.onboardingCover?.visible)
        compare(window.activeFocusItem, field)
        verify(view.isPromptFocused)
    }

    // Until the window has drawn, the workspace makes nothing it does not show: no menu, alert or
    // sheet. The templates sheet is made after the first frame, closed; a prompt typed at once is
    // sent.
    function test_aLaunchMakesOnlyWhatItShows() {
        TestSupport.setSetting("onboardingPresented", true)
        TestSupport.setSetting("firstAppOpen", false)
        TestSupport.setDefaultAnswer("Hello **world**", 0)
        const window = createTemporaryObject(mainWindow, testCase) as ApplicationWindow
        const view = workspace(window)
        const made = {
            titleMenu: view.titleMenu, attachMenu: view.inputBar.attachMenu, errorAlert: view.alerts.errorAlert,
            clearChatAlert: view.alerts.clearChatAlert, templatesSheet: view.sheets.templatesSheet,
            historySheet: view.sheets.historySheet, settingsSheet: view.sheets.settingsSheet,
            modelsSheet: view.sheets.modelsSheet, voicesSheet: view.sheets.voicesSheet,
            onboardingCover: view.sheets.onboardingCover,
        }
        compare(Object.keys(made).filter(name => made[name] !== null), [])

        tryVerify(() => window.active, 3000)
        tryVerify(() => view.inputBar.promptField.activeFocus, 1000)
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        compare(view.model.prompt, "hi")
        mouseClick(view.inputBar.submitButton)
        tryVerify(() => view.model.chatBubbles.count === 2 && !view.model.isLoading, 10000)

        tryVerify(() => view.sheets.templatesSheet !== null, 5000)
        verify(!view.sheets.templatesSheet.visible)
        verify(!view.model.templateViewPresented)
    }

    function test_onlyTheRealPagerTakesTheKeyboard() {
        const window = launch(false)
        const view = workspace(window)
        tryVerify(() => view.sheets.onboardingCover?.opened && view.sheets.onboardingCover.screen !== null, 3000)
        const cover = view.sheets.onboardingCover
        verify(!view.isPromptFocused)
        let inside = false
        for (let item = window.activeFocusItem; item; item = item.parent)
            if (item === cover.contentItem)
                inside = true
        verify(inside, "the keyboard is at " + window.activeFocusItem)
    }
}
