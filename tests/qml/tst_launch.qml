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
        verify(!view.sheets.onboardingCover.visible)
        compare(window.activeFocusItem, field)
        verify(view.isPromptFocused)
    }

    function test_onlyTheRealPagerTakesTheKeyboard() {
        const window = launch(false)
        const view = workspace(window)
        const cover = view.sheets.onboardingCover
        tryVerify(() => cover.opened && cover.screen !== null, 3000)
        verify(!view.isPromptFocused)
        let inside = false
        for (let item = window.activeFocusItem; item; item = item.parent)
            if (item === cover.contentItem)
                inside = true
        verify(inside, "the keyboard is at " + window.activeFocusItem)
    }
}
