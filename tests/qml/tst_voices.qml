import QtQuick
import QtQuick.Controls
import QtTest
import Penmoria.Workspace
import Penmoria.Settings
import Penmoria.TestSupport
import Penmoria.Core

// The voice picker opened from the workspace: the chosen voice, speed and pitch are what the
// workspace's next Speak uses; the preview and its stop; speech stopped whenever the picker goes.
WorkspaceTestCase {
    name: "VoicePicker"

    readonly property var voices: [
        { identifier: "voice.en-US.ava", name: "Ava", language: "en-US" },
        { identifier: "voice.en-GB.brian", name: "Brian", language: "en-GB" },
        { identifier: "voice.en-US.zoe", name: "Zoe", language: "en-US" },
        { identifier: "voice.fr-FR.celine", name: "Céline", language: "fr-FR" },
        { identifier: "voice.de-DE.dieter", name: "Dieter", language: "de-DE" },
    ]
    readonly property var keys: ["selectedVoiceID", "selectedVoiceSpeed", "selectedVoicePitch"]

    function prepareTest() {
        for (const key of keys)
            TestSupport.removeSetting(key)
        TestSupport.resetSpeech()
        TestSupport.setSpeechVoices(voices)
    }

    function finishTest() {
        for (const key of keys)
            TestSupport.removeSetting(key)
        TestSupport.resetSpeech()
    }

    function sheet() {
        return view.sheets.voicesSheet
    }

    // Opens the picker from the title menu and waits until its voices are listed.
    function openPicker() {
        const menu = openTitleMenu()
        mouseClick(menuEntry(menu, "titleVoices"))
        tryVerify(() => sheet().opened && sheet().screen !== null && !view.titleMenu.visible)
        const screen = sheet().screen as VoicesView
        tryVerify(() => !screen.model.isLoading, 5000)
        wait(20)
        return screen
    }

    function voiceRow(screen, identifier) {
        const index = screen.model.rowOfVoice(identifier)
        verify(index >= 0, identifier)
        screen.list.positionViewAtIndex(index, ListView.Contain)
        let row = null
        tryVerify(() => (row = findChild(screen.list, "voice_" + identifier)) !== null)
        return row
    }

    function headers(screen) {
        return screen.model.rows.filter(r => r.kind === "header").map(r => r.title)
    }

    function previewButton(screen) {
        return screen.bar.trailingItem
    }

    // Answers a prompt and speaks the answer through its options menu.
    function speakAnswer() {
        send("Read me something.")
        waitForAnswer()
        mouseClick(findChild(bubble(1), "optionsButton"))
        tryVerify(() => bubble(1).optionsMenu !== null && bubble(1).optionsMenu.opened)
        mouseClick(menuEntry(bubble(1).optionsMenu, "speakEntry"))
        tryVerify(() => TestSupport.spokenUtterances().length > 0)
        const spoken = TestSupport.spokenUtterances()
        return spoken[spoken.length - 1]
    }

    // Chooses an option of the Speed or Pitch submenu of the title menu with the mouse.
    function chooseOption(screen, submenu, entryName) {
        mouseClick(screen.bar.titleButton)
        tryVerify(() => screen.titleMenu.opened)
        let entry = null
        for (let i = 0; i < screen.titleMenu.count; ++i)
            if (screen.titleMenu.itemAt(i).subMenu === submenu)
                entry = screen.titleMenu.itemAt(i)
        verify(entry, submenu.title)
        mouseClick(entry)
        tryVerify(() => submenu.opened)
        mouseClick(menuEntry(submenu, entryName))
        tryVerify(() => !screen.titleMenu.visible && !submenu.visible)
    }

    function test_chosenVoiceSpeedAndPitchSpeakTheNextAnswer() {
        const screen = openPicker()
        compare(headers(screen), ["Deutsch (Deutschland)", "English (United Kingdom)", "English (United States)",
                                  "Français (France)"])
        const brian = voiceRow(screen, "voice.en-GB.brian")
        verify(!findChild(brian, "checkmark").visible)
        mouseClick(brian)
        compare(TestSupport.setting("selectedVoiceID"), "voice.en-GB.brian")
        tryVerify(() => findChild(brian, "checkmark").visible)
        compare(TestSupport.selectionHaptics(), 2) // the title menu's entry and the row
        // Choosing speaks nothing and leaves the sheet open.
        compare(TestSupport.spokenUtterances().length, 0)
        verify(sheet().visible)

        chooseOption(screen, screen.speedMenu, "speed_0")
        compare(TestSupport.setting("selectedVoiceSpeed"), 0.3)
        chooseOption(screen, screen.pitchMenu, "pitch_2")
        compare(TestSupport.setting("selectedVoicePitch"), 1.5)
        verify(menuEntry(screen.speedMenu, "speed_0").checked)
        verify(menuEntry(screen.pitchMenu, "pitch_2").checked)

        mouseClick(screen.bar.closeButton)
        tryVerify(() => !sheet().visible)
        verify(!view.model.voicesViewPresented)

        const spoken = speakAnswer()
        compare(spoken.voice, "voice.en-GB.brian")
        compare(spoken.rate, 0.3)
        compare(spoken.pitch, 1.5)
    }

    function test_pickersShowTheStoredValues_data() {
        return [
            { tag: "nothing stored", speed: undefined, pitch: undefined, speedIndex: 1, pitchIndex: 1 },
            { tag: "fast and low", speed: 0.6, pitch: 0.3, speedIndex: 2, pitchIndex: 0 },
            { tag: "values no option has", speed: 0.45, pitch: 2.0, speedIndex: -1, pitchIndex: -1 },
        ]
    }

    function test_pickersShowTheStoredValues(data) {
        if (data.speed !== undefined)
            TestSupport.setSetting("selectedVoiceSpeed", data.speed)
        if (data.pitch !== undefined)
            TestSupport.setSetting("selectedVoicePitch", data.pitch)
        const screen = openPicker()
        for (let i = 0; i < 3; ++i) {
            compare(menuEntry(screen.speedMenu, "speed_" + i).checked, i === data.speedIndex, "speed " + i)
            compare(menuEntry(screen.pitchMenu, "pitch_" + i).checked, i === data.pitchIndex, "pitch " + i)
        }
        compare(screen.speedMenu.labels, ["Slow", "Default", "Fast"])
        compare(screen.pitchMenu.labels, ["Low", "Default", "High"])
    }

    function test_previewSpeaksTheChosenVoiceAndStops() {
        TestSupport.setSetting("selectedVoiceSpeed", 0.6)
        const screen = openPicker()
        mouseClick(voiceRow(screen, "voice.fr-FR.celine"))
        const button = previewButton(screen)
        compare(button.title, "Preview Voice")
        mouseClick(button)
        tryCompare(button, "title", "Stop Preview")
        let spoken = TestSupport.spokenUtterances()
        compare(spoken.length, 1)
        compare(spoken[0].text, "Hi there! This is how I sound when reading your text out loud.")
        compare(spoken[0].voice, "voice.fr-FR.celine")
        compare(spoken[0].rate, 0.6)

        mouseClick(button)
        tryCompare(button, "title", "Preview Voice")
        verify(!screen.model.isSpeaking)
        compare(TestSupport.spokenUtterances().length, 1)

        // Choosing a voice while the preview speaks stops it; the next preview speaks the new voice.
        mouseClick(button)
        tryCompare(button, "title", "Stop Preview")
        const stops = TestSupport.speechStopCount()
        mouseClick(voiceRow(screen, "voice.de-DE.dieter"))
        tryCompare(button, "title", "Preview Voice")
        verify(TestSupport.speechStopCount() > stops)
        // The keyboard works the preview too.
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(button, "title", "Stop Preview")
        spoken = TestSupport.spokenUtterances()
        compare(spoken[spoken.length - 1].voice, "voice.de-DE.dieter")
    }

    function test_speechStopsWhenThePickerGoes_data() {
        return [{ tag: "close button" }, { tag: "escape" }, { tag: "outside" }]
    }

    function test_speechStopsWhenThePickerGoes(data) {
        const screen = openPicker()
        const model = screen.model
        mouseClick(previewButton(screen))
        tryVerify(() => model.isSpeaking)
        const stops = TestSupport.speechStopCount()
        if (data.tag === "close button")
            mouseClick(screen.bar.closeButton)
        else if (data.tag === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(view, 4, 4)
        tryVerify(() => !sheet().visible)
        verify(!view.model.voicesViewPresented)
        verify(TestSupport.speechStopCount() > stops)
        // Closing the picker does not raise the keyboard on the prompt.
        verify(!view.isPromptFocused)
    }

    function test_slowEngineShowsTheLoadingIndicator() {
        TestSupport.setVoiceListingDelay(600)
        const menu = openTitleMenu()
        mouseClick(menuEntry(menu, "titleVoices"))
        tryVerify(() => sheet().opened && sheet().screen !== null)
        const screen = sheet().screen as VoicesView
        const spinner = findChild(screen, "loadingIndicator")
        verify(screen.model.isLoading)
        verify(spinner.visible)
        // The window keeps answering while the engine lists its voices.
        const before = Date.now()
        wait(50)
        verify(Date.now() - before < 400)
        verify(screen.model.isLoading)
        tryVerify(() => !screen.model.isLoading, 5000)
        verify(!spinner.visible)
        compare(screen.model.voiceCount, voices.length)

        // "Sync Voices" lists the engine's voices again, new ones included.
        TestSupport.setVoiceListingDelay(0)
        TestSupport.setSpeechVoices(voices.concat([{ identifier: "voice.it-IT.isa", name: "Isa", language: "it-IT" }]))
        mouseClick(screen.bar.titleButton)
        tryVerify(() => screen.titleMenu.opened)
        mouseClick(menuEntry(screen.titleMenu, "syncVoices"))
        tryVerify(() => screen.model.voiceCount === voices.length + 1)
        verify(headers(screen).includes("Italiano (Italia)"))
    }

    function test_searchAndEmptyState() {
        const screen = openPicker()
        const empty = findChild(screen, "emptyState")
        verify(!empty.visible)
        mouseClick(screen.searchField)
        // "gb" matches only the language tag of one voice.
        keyClick("g"); keyClick("b")
        tryCompare(screen.model, "searchText", "gb")
        compare(headers(screen), ["English (United Kingdom)"])
        verify(screen.list.visible)
        keyClick("x")
        tryVerify(() => empty.visible)
        verify(!screen.list.visible)
        compare(empty.title, "No Voices Found")
        // Clearing the search brings the voices back.
        keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Backspace); keyClick(Qt.Key_Backspace)
        tryVerify(() => screen.list.visible && !empty.visible)
        compare(headers(screen).length, 4)
    }

    function test_engineWithoutVoices() {
        TestSupport.setSpeechVoices([])
        TestSupport.setSetting("selectedVoiceID", "voice.gone")
        const screen = openPicker()
        compare(screen.model.voiceCount, 0)
        compare(screen.model.rows.length, 0)
        verify(findChild(screen.list, "instructionsRow").visible)
        mouseClick(previewButton(screen))
        // Nothing to speak with: the engine's own voice speaks, and nothing breaks.
        tryVerify(() => TestSupport.spokenUtterances().length === 1)
        compare(TestSupport.spokenUtterances()[0].voice, "")
    }

    function test_keyboardChoosesAVoice() {
        const screen = openPicker()
        const row = voiceRow(screen, "voice.en-US.zoe")
        row.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(TestSupport.setting("selectedVoiceID"), "voice.en-US.zoe")
        const ava = voiceRow(screen, "voice.en-US.ava")
        ava.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(TestSupport.setting("selectedVoiceID"), "voice.en-US.ava")
        row.forceActiveFocus(Qt.TabFocusReason)
        // Tab moves on through the rows and stays in the sheet.
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Tab)
            const item = view.Window.activeFocusItem
            let inside = false
            for (let p = item; p; p = p.parent)
                if (p === screen)
                    inside = true
            verify(inside, "Tab left the picker for " + item)
            verify(item.visible && item.enabled, "reached a hidden item: " + item)
        }
    }

    // The chosen voice is brought into view when the picker opens; "Download More" goes back to the
    // instructions.
    function test_scrollsToTheChosenVoiceAndToTheInstructions() {
        const many = []
        for (let i = 0; i < 40; ++i)
            many.push({ identifier: "voice.en-US." + i, name: "Voice " + String(i).padStart(2, "0"), language: "en-US" })
        TestSupport.setSpeechVoices(many)
        TestSupport.setSetting("selectedVoiceID", "voice.en-US.37")
        const screen = openPicker()
        const list = screen.list
        let row = null
        tryVerify(() => (row = findChild(list, "voice_voice.en-US.37")) !== null && row.visible)
        const top = row.mapToItem(list, 0, 0).y
        verify(top >= 0 && top + row.height <= list.height, "chosen row at " + top)
        verify(findChild(row, "checkmark").visible)

        mouseClick(screen.bar.titleButton)
        tryVerify(() => screen.titleMenu.opened)
        mouseClick(menuEntry(screen.titleMenu, "downloadMore"))
        tryVerify(() => {
            const instructions = findChild(list, "instructionsRow")
            return instructions !== null && instructions.mapToItem(list, 0, 0).y >= 0
        })
    }
}
