import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport
import Penmoria.Core

// The first-run pager over the workspace: it comes up at the first launch, takes the keyboard from
// the prompt, lets nothing but its last page close it, and is never shown again once closed.
WorkspaceTestCase {
    name: "Onboarding"

    readonly property var titles: ["Welcome to Penmoria", "Beat the blank page", "Sound clear and confident",
        "Find answers faster", "Save time on repeat work", "Finish with momentum"]

    // Every test starts as a first launch of a new user.
    function prepareTest() {
        TestSupport.setSetting("onboardingPresented", false)
        TestSupport.setSetting("firstAppOpen", false)
    }

    function finishTest() {
        TestSupport.setSetting("onboardingPresented", true)
    }

    function cover() {
        return view.sheets.onboardingCover
    }

    function waitForPager() {
        tryVerify(() => cover() !== null && cover().opened && cover().screen !== null, 3000)
        wait(20)
        return cover().screen as OnboardingView
    }

    function currentPage(pager) {
        return pager.swipeView.currentItem
    }

    function test_firstLaunchCoversTheWholeWindowAndTakesTheKeyboard() {
        // The prompt has the keyboard when the workspace shows; the cover takes it away.
        const pager = waitForPager()
        verify(view.model.onboardingViewPresented)
        compare(cover().x, 0)
        compare(cover().y, 0)
        compare(cover().width, view.Window.width)
        compare(cover().height, view.Window.height)
        verify(!view.isPromptFocused)
        verify(pager.primaryButton.activeFocus)

        // Keys typed now do not reach the prompt.
        keyClick("a")
        compare(view.model.prompt, "")
        // No key, no click anywhere closes it.
        for (const key of [Qt.Key_Escape, Qt.Key_Back])
            keyClick(key)
        mouseClick(view, 4, 4)
        mouseClick(view, view.width - 4, view.height / 2)
        mouseClick(view, view.width / 2, view.height - 4, Qt.RightButton)
        wait(100)
        verify(cover().visible)
        verify(view.model.onboardingViewPresented)
        compare(TestSupport.setting("onboardingPresented"), false)

        // Tab stays inside the pager.
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab)
            const item = view.Window.activeFocusItem
            let inside = false
            for (let p = item; p; p = p.parent)
                if (p === pager)
                    inside = true
            verify(inside, "Tab left the pager for " + item)
            verify(item.visible && item.enabled, "reached a hidden item: " + item)
        }
    }

    function test_walkThroughEveryPageWithTheMouse() {
        const pager = waitForPager()
        // Page 0: no back button to use, no progress, "Get Started".
        compare(pager.pager.selection, 0)
        verify(!pager.backButton.enabled)
        compare(pager.backButton.focusPolicy, Qt.NoFocus)
        verify(!pager.progressBar.visible)
        compare(pager.primaryButton.text, "Get Started")
        mouseClick(pager.backButton)
        compare(pager.pager.selection, 0)
        compare(TestSupport.selectionHaptics(), 0)

        for (let page = 0; page < 6; ++page) {
            tryCompare(pager.swipeView, "currentIndex", page)
            const shown = currentPage(pager)
            compare(findChild(shown, "pageTitle").text, titles[page])
            verify(findChild(shown, "pageText").text.length > 0)
            // Every page has its picture.
            verify(findChild(shown, "pageImage").valid, "page " + page + " has no picture")
            compare(pager.progressBar.visible, page >= 1)
            if (page >= 1)
                compare(pager.progressBar.position, page / 5)
            compare(pager.primaryButton.text, page === 0 ? "Get Started" : page === 5 ? "Start Writing" : "Continue")
            if (page < 5)
                mouseClick(pager.primaryButton)
        }
        compare(TestSupport.selectionHaptics(), 5)

        // Back from the last page reads "Continue" again; the back button gives no haptic.
        mouseClick(pager.backButton)
        compare(pager.pager.selection, 4)
        compare(pager.primaryButton.text, "Continue")
        compare(TestSupport.selectionHaptics(), 5)
        mouseClick(pager.primaryButton)
        verify(cover().visible)
        compare(TestSupport.setting("onboardingPresented"), false)

        mouseClick(pager.primaryButton)
        tryVerify(() => !cover().visible)
        verify(!view.model.onboardingViewPresented)
        compare(TestSupport.setting("onboardingPresented"), true)
        compare(TestSupport.selectionHaptics(), 7)
    }

    function test_keyboardLeadsThroughThePagesWithoutHaptics() {
        TestSupport.setSetting("hapticFeedback", false)
        const pager = waitForPager()
        for (let i = 0; i < 5; ++i)
            keyClick(Qt.Key_Space)
        compare(pager.pager.selection, 5)
        tryCompare(pager.swipeView, "currentIndex", 5)
        verify(cover().visible)
        keyClick(Qt.Key_Space)
        tryVerify(() => !cover().visible)
        compare(TestSupport.setting("onboardingPresented"), true)
        compare(TestSupport.selectionHaptics(), 0)
        // The workspace is usable again.
        mouseClick(view.inputBar.promptField)
        keyClick("h"); keyClick("i")
        compare(view.model.prompt, "hi")
    }

    function test_shownOnceAndNeverAgain() {
        const pager = waitForPager()
        for (let i = 0; i < 6; ++i)
            pager.pager.advance()
        tryVerify(() => !cover().visible)

        // A later launch: a new workspace, the once-per-launch work again, and no pager.
        view.destroy()
        TestSupport.setSetting("firstAppOpen", false)
        createView()
        wait(500)
        verify(!view.model.onboardingViewPresented)
        verify(!view.sheets.onboardingCover?.visible)
        verify(view.isPromptFocused)
    }

    function test_quittingWhileItIsUpShowsItAgainNextLaunch() {
        const pager = waitForPager()
        pager.pager.advance()
        // The window goes away with the pager up (the application quits).
        view.destroy()
        wait(50)
        compare(TestSupport.setting("onboardingPresented"), false)

        TestSupport.setSetting("firstAppOpen", false)
        createView()
        const again = waitForPager()
        // Each presentation starts on the first page.
        compare(again.pager.selection, 0)
    }

    // Swiping moves the page as the buttons do, and the labels follow it.
    function test_swipingBetweenPages() {
        const pager = waitForPager()
        const swipe = pager.swipeView
        for (const [from, to, page, label] of [[0.8, 0.2, 1, "Continue"], [0.2, 0.8, 0, "Get Started"]]) {
            mouseDrag(swipe, swipe.width * from, swipe.height / 2, swipe.width * (to - from), 0)
            tryCompare(pager.pager, "selection", page)
            compare(pager.primaryButton.text, label)
            compare(pager.progressBar.visible, page >= 1)
        }
        verify(cover().visible)
        compare(TestSupport.setting("onboardingPresented"), false)
    }
}
