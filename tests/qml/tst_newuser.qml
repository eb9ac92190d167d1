import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport
import Penmoria.Core

// A new user's first session in one go: the first-run pager through its six pages, the settings,
// a model and a voice chosen there, a prompt typed and its answer streamed, saved and read aloud.
// On the way, every button a screen shows is pressed once and must do something.
WorkspaceTestCase {
    name: "NewUser"

    readonly property var voices: [
        { identifier: "voice.en-GB.brian", name: "Brian", language: "en-GB" },
        { identifier: "voice.en-US.ava", name: "Ava", language: "en-US" },
        { identifier: "voice.fr-FR.celine", name: "Céline", language: "fr-FR" },
    ]
    readonly property var keys: ["selectedModel2", "selectedVoiceID", "selectedVoiceSpeed", "selectedVoicePitch",
                                 "selectedAgeLevel", "bubbleColor"]

    function prepareTest() {
        for (const key of keys)
            TestSupport.removeSetting(key)
        TestSupport.setSetting("onboardingPresented", false)
        TestSupport.setSetting("firstAppOpen", false)
        TestSupport.deleteSavedChats()
        TestSupport.resetSpeech()
        TestSupport.setSpeechVoices(voices)
        TestSupport.clearOpenedUrls()
        TestSupport.setMailHandlerInstalled(true)
    }

    function finishTest() {
        for (const key of keys)
            TestSupport.removeSetting(key)
        TestSupport.setSetting("onboardingPresented", true)
        TestSupport.resetSpeech()
    }

    // The buttons under `item` that a user can see and press, in tree order.
    function pressableButtons(item) {
        const found = []
        const walk = node => {
            if (!node || !node.visible)
                return
            // A button of any kind: what every AbstractButton has.
            const isButton = node.pressX !== undefined && typeof node.toggle === "function"
            if (isButton && node.enabled && node.width > 0 && node.height > 0)
                found.push(node)
            for (let i = 0; i < node.children.length; ++i)
                walk(node.children[i])
        }
        walk(item)
        return found
    }

    // Scrolls the flickables around `item` until it is on screen.
    function bringIntoView(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p instanceof Flickable) {
                const y = item.mapToItem(p.contentItem, 0, 0).y
                const most = Math.max(0, p.contentHeight - p.height)
                if (y < p.contentY || y + item.height > p.contentY + p.height)
                    p.contentY = Math.min(most, Math.max(0, y - p.height / 3))
            }
        }
    }

    function visiblePopups() {
        const overlay = view.Overlay.overlay
        let count = 0
        for (let i = 0; i < overlay.children.length; ++i)
            if (overlay.children[i].visible)
                ++count
        return count
    }

    // What a press can change that a user would notice (or a desktop would receive).
    function snapshot(vm) {
        const state = {
            urls: TestSupport.openedUrls().length,
            console: TestSupport.consoleLines().length,
            haptics: TestSupport.selectionHaptics(),
            clipboard: TestSupport.clipboardText(),
            spoken: TestSupport.spokenUtterances().length,
            stops: TestSupport.speechStopCount(),
            popups: visiblePopups(),
        }
        for (const key of keys.concat(["hapticFeedback"]))
            state[key] = String(TestSupport.setting(key))
        if (vm)
            for (const flag of ["supportViewPresented", "modelsViewPresented", "voicesViewPresented", "isSpeaking"])
                if (vm[flag] !== undefined)
                    state[flag] = vm[flag]
        return JSON.stringify(state)
    }

    // Presses every button of `screen` except those named in `skip` (which the path presses
    // itself), checks that each changed something, and undoes what it opened.
    function pressEveryButton(screen, vm, skip) {
        const pressed = []
        const buttons = pressableButtons(screen)
        verify(buttons.length > 0)
        const popups = visiblePopups()
        for (const button of buttons) {
            const name = button.objectName || button.text || String(button)
            if (skip.includes(button.objectName))
                continue
            bringIntoView(button)
            wait(20)
            const before = snapshot(vm)
            mouseClick(button)
            // What a press opens may be made on that first press, a few frames later under load.
            tryVerify(() => snapshot(vm) !== before, 2000, "pressing " + name + " did nothing")
            pressed.push(name)
            // Closes what the press opened, the newest first.
            for (let i = 0; i < 5 && visiblePopups() > popups; ++i) {
                keyClick(Qt.Key_Escape)
                wait(250)
            }
            compare(visiblePopups(), popups, "after " + name)
            if (vm && vm.isSpeaking)
                vm.stop()
        }
        return pressed
    }

    function test_firstLaunchToAnAnswer() {
        // The first-run pager, page by page.
        tryVerify(() => view.sheets.onboardingCover?.opened && view.sheets.onboardingCover.screen !== null, 3000)
        const cover = view.sheets.onboardingCover
        const pager = cover.screen as OnboardingView
        verify(!view.isPromptFocused)
        for (let page = 0; page < 6; ++page) {
            compare(pager.pager.selection, page)
            compare(pressableButtons(pager).length, page === 0 ? 1 : 2, "page " + page)
            mouseClick(pager.primaryButton)
        }
        tryVerify(() => !cover.visible)
        compare(TestSupport.setting("onboardingPresented"), true)

        // The settings.
        mouseClick(findChild(view.header, "settingsButton"))
        const settingsSheet = view.sheets.settingsSheet
        tryVerify(() => settingsSheet.opened && settingsSheet.screen !== null)
        const settings = settingsSheet.screen as SettingsView
        wait(20)
        const pressed = pressEveryButton(settings, settings.model, ["closeButton", "titleButton"])
        for (const name of ["ageLevelRow", "modelsRow", "voicesRow", "hapticsRow", "hapticsSwitch", "bubbleColorRow",
                            "contactRow", "reviewRow", "shareRow", "privacyRow", "termsRow"])
            verify(pressed.includes(name), name + " was not pressed: " + pressed)
        TestSupport.setSetting("hapticFeedback", true)

        // A model: every card and button of the picker works; the Anthropic card is the choice.
        bringIntoView(findChild(settings, "modelsRow"))
        mouseClick(findChild(settings, "modelsRow"))
        tryVerify(() => settings.modelsSheet.opened && settings.modelsSheet.screen !== null)
        let models = settings.modelsSheet.screen as ModelsView
        wait(20)
        const cardTypes = pressableButtons(models).filter(b => b.objectName.startsWith("card_")).length
        verify(cardTypes >= 4)
        const anthropic = models.model.sections.find(s => s.provider === "anthropic").models[0].type
        const card = findChild(models, "card_" + anthropic)
        bringIntoView(card)
        mouseClick(card)
        tryVerify(() => !settings.modelsSheet.visible)
        compare(TestSupport.setting("selectedModel2"), anthropic)
        verify(TestSupport.consoleLines().includes("Changed model to " + anthropic))
        // The picker's other buttons, on a new picker.
        mouseClick(findChild(settings, "modelsRow"))
        tryVerify(() => settings.modelsSheet.opened && settings.modelsSheet.screen !== null)
        models = settings.modelsSheet.screen as ModelsView
        wait(20)
        pressEveryButton(models, models.model, pressableButtons(models).filter(b => b.objectName.startsWith("card_"))
                                               .map(b => b.objectName).concat(["closeButton"]))
        mouseClick(models.bar.closeButton)
        tryVerify(() => !settings.modelsSheet.visible)
        compare(TestSupport.setting("selectedModel2"), anthropic)

        // A voice, its speed, and every button of the picker.
        bringIntoView(findChild(settings, "voicesRow"))
        mouseClick(findChild(settings, "voicesRow"))
        tryVerify(() => settings.voicesSheet.opened && settings.voicesSheet.screen !== null)
        const voicesView = settings.voicesSheet.screen as VoicesView
        tryVerify(() => !voicesView.model.isLoading)
        wait(20)
        pressEveryButton(voicesView, voicesView.model, ["closeButton"])
        mouseClick(findChild(voicesView, "voice_voice.fr-FR.celine"))
        compare(TestSupport.setting("selectedVoiceID"), "voice.fr-FR.celine")
        mouseClick(voicesView.bar.closeButton)
        tryVerify(() => !settings.voicesSheet.visible)

        // The support screen's buttons.
        bringIntoView(findChild(settings, "contactRow"))
        mouseClick(findChild(settings, "contactRow"))
        tryVerify(() => settings.supportSheet.opened && settings.supportSheet.screen !== null)
        const support = settings.supportSheet.screen as SupportView
        wait(20)
        const supportPressed = pressEveryButton(support, null, ["closeButton"])
        compare(supportPressed.length, 7)
        mouseClick(support.bar.closeButton)
        tryVerify(() => !settings.supportSheet.visible)

        // Back to the workspace, where the keyboard is in the prompt.
        mouseClick(settings.bar.closeButton)
        tryVerify(() => !settingsSheet.visible)
        tryVerify(() => view.isPromptFocused)

        // A prompt typed and sent: the answer streams from the chosen model and is saved.
        TestSupport.clearRequests()
        TestSupport.setDefaultAnswer("Three quick ideas for a **title**.", 5)
        keyClick("H"); keyClick("i"); keyClick(Qt.Key_Space); keyClick("t"); keyClick("h"); keyClick("e"); keyClick("r"); keyClick("e")
        compare(view.model.prompt, "Hi there")
        mouseClick(view.inputBar.submitButton)
        waitForAnswer()
        compare(TestSupport.lastRequestJson().model, TestSupport.modelID(anthropic))
        compare(bubble(1).text, "Three quick ideas for a **title**.")
        tryVerify(() => TestSupport.savedContents().length === 1)
        compare(TestSupport.savedContents()[0].prompt, "Hi there")
        compare(TestSupport.savedContents()[0].response, "Three quick ideas for a **title**.")

        // And read aloud with the chosen voice.
        TestSupport.resetSpeech()
        mouseClick(findChild(bubble(1), "optionsButton"))
        tryVerify(() => bubble(1).optionsMenu !== null && bubble(1).optionsMenu.opened)
        mouseClick(menuEntry(bubble(1).optionsMenu, "speakEntry"))
        tryVerify(() => TestSupport.spokenUtterances().length === 1)
        compare(TestSupport.spokenUtterances()[0].voice, "voice.fr-FR.celine")
    }
}
