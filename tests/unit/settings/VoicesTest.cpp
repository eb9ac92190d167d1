/*
 * Checks the voice picker from two sides: the VoiceSections helpers that title, group, sort and
 * search voices, and VoicesVM, which loads voices, filters them by search, marks the current voice
 * and drives a spoken preview. The fixture replaces the system synthesizer factory with one that
 * builds SlowFake engines from a mutex-guarded voice list and listing delay, and counts every
 * engine made, so a test can change the installed voices mid-test and see how often a listing
 * happened. A VoicesVM test must call loadVoicesIfNeeded or reloadVoices and then wait with loaded
 * before it reads sections, because loading ends asynchronously.
 */
#include "../speech/FakeSpeech.h"
#include "Haptics.h"
#include "QtPrinters.h"
#include "SpeechManager.h"
#include "TempDir.h"
#include "UserDefaults.h"
#include "VoiceSections.h"
#include "VoicesVM.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Converts from UTF-8 so accented names such as "Céline" and titles in other scripts compare
// correctly; the arguments fill identifier, name and language in that order.
SpeechVoice voice(const char* id, const char* name, const char* language) {
    return SpeechVoice{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(language)};
}

// Reduces sections to their titles in order, so a whole grouping can be checked with one
// QStringList comparison.
QStringList titles(const QList<VoiceSection>& sections) {
    QStringList result;
    for (const VoiceSection& section : sections)
        result.append(section.title);
    return result;
}

// Reduces voices to their names in order, so the sort inside a section can be checked with one
// comparison.
QStringList names(const QList<SpeechVoice>& voices) {
    QStringList result;
    for (const SpeechVoice& v : voices)
        result.append(v.name);
    return result;
}

// Each tag must be titled with its language's and region's own names; "-" and "_" separators both
// work, and an unknown or empty tag is returned as it is.
TEST(VoiceSectionTitle, LanguageAndRegionInTheirOwnWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "English (United States)"},
        {"en_GB", "English (United Kingdom)"},
        {"en", "English"},
        {"fr-FR", "Français (France)"},
        {"de-CH", "Deutsch (Schweiz)"},
        {"pt-BR", "Português (Brasil)"},
        {"es-419", "Español (Latinoamérica)"},
        {"ru", "Русский"},
        // Nothing the locale data knows: the tag as it is.
        {"qaa", "qaa"},
        {"", ""},
    };
    // The tag is streamed after a failed check so the output names the failing case.
    for (const auto& [tag, title] : cases)
        EXPECT_EQ(VoiceSections::sectionTitle(QString::fromUtf8(tag)), QString::fromUtf8(title)) << tag;
}

// Eight voices fall into five tags; the four en-US voices test the name order inside a section,
// and the others test the order of the sections.
TEST(VoiceSectionGrouping, OneSectionPerTagOrderedByTitleByCodePoint) {
    const QList<SpeechVoice> voices{
        voice("v1", "zoe", "en-US"),   voice("v2", "Mila", "de-DE"), voice("v3", "Alex", "en-US"),
        voice("v4", "Amélie", "fr-FR"), voice("v5", "Bob", "en-GB"),  voice("v6", "alice", "en-US"),
        voice("v7", "Hana", "ja-JP"),  voice("v8", "Zed", "en-US"),
    };
    const QList<VoiceSection> sections = VoiceSections::makeSections(voices);
    // Plain code-point order of the titles: no locale collation ("日本語" after every Latin title).
    EXPECT_EQ(titles(sections), (QStringList{QStringLiteral("Deutsch (Deutschland)"),
                                             QStringLiteral("English (United Kingdom)"),
                                             QStringLiteral("English (United States)"),
                                             QStringLiteral("Français (France)"), QStringLiteral("日本語 (日本)")}));
    // Checked before at(2) so that a short list fails cleanly instead of indexing out of range.
    ASSERT_EQ(sections.size(), 5);
    EXPECT_EQ(sections.at(2).id, QStringLiteral("en-US"));
    // Upper case before lower case.
    EXPECT_EQ(names(sections.at(2).voices),
              (QStringList{QStringLiteral("Alex"), QStringLiteral("Zed"), QStringLiteral("alice"), QStringLiteral("zoe")}));

    // Two tags that read alike still make two sections.
    const QList<SpeechVoice> alike{voice("a", "A", "en-US"), voice("b", "B", "en_US")};
    // en-US and en_US get the same title, yet grouping uses the exact tag string, so two sections
    // result.
    const QList<VoiceSection> two = VoiceSections::makeSections(alike);
    ASSERT_EQ(two.size(), 2);
    EXPECT_NE(two.at(0).id, two.at(1).id);
    // An empty voice list yields no sections, not one empty section.
    EXPECT_TRUE(VoiceSections::makeSections({}).isEmpty());
}

// Matching is a case-insensitive substring test on the name or the tag, and the search is not
// trimmed: " anna" fails because the name begins with "Anna", and "maria " fails because nothing
// follows "Maria"; "a m" matches across the space inside "Anna Maria".
TEST(VoiceSectionSearch, NameElseLanguageTagUntrimmed) {
    const SpeechVoice v = voice("id:Secret", "Anna Maria", "de-AT");
    const std::pair<const char*, bool> cases[] = {
        {"", true},          {"ANNA", true},  {"a m", true}, {"at", true}, {"DE-a", true},
        {" anna", false},    {"secret", false}, // the identifier is not searched
        {"maria ", false},   {"x", false},
    };
    for (const auto& [search, expected] : cases)
        EXPECT_EQ(VoiceSections::matches(v, QString::fromUtf8(search)), expected) << '"' << search << '"';
}

// Every synthesizer the process makes is a fake: its voices and the time listing them takes are
// set by the test; the one made on this thread (the preview's) is kept for inspection.
class VoicesVMTest : public ::testing::Test {
protected:
    // With an en-US default locale, the fallback current voice is the first en-US voice by name.
    // Two of the four voices share en-US and are added out of name order, so the sort inside a
    // section is tested.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setVoices({voice("espeak:en-US:Alan", "Alan", "en-US"), voice("espeak:en-GB:Beth", "Beth", "en-GB"),
                   voice("espeak:fr-FR:Céline", "Céline", "fr-FR"), voice("espeak:en-US:Ada", "Ada", "en-US")});
        // The factory can run off the main thread as well as on it, so the shared fields are
        // copied under the mutex; made counts the engines created, and the tests treat it as the
        // number of listings.
        SpeechSynthesizer::setSystemFactory([this](QObject* parent) -> std::unique_ptr<SpeechSynthesizer> {
            QList<SpeechVoice> voices;
            int delay = 0;
            {
                QMutexLocker lock(&mutex);
                voices = installed;
                delay = listingDelayMs;
                ++made;
            }
            auto fake = std::make_unique<SlowFake>(voices, delay);
            fake->setParent(parent);
            // Only an engine made on the application's thread is recorded as preview, the one the
            // preview tests inspect.
            if (QThread::currentThread() == qApp->thread())
                preview = fake.get();
            return fake;
        });
        // Resets the haptic counts so selectionCount checks see only this test's feedback.
        Haptics::shared().resetCounts();
    }
    void TearDown() override {
        // An empty factory is restored so that no later synthesizer calls this fixture's lambda
        // after the fixture is destroyed.
        SpeechSynthesizer::setSystemFactory({});
        QLocale::setDefault(QLocale::c());
    }
    void setVoices(const QList<SpeechVoice>& voices, int delayMs = 0) {
        QMutexLocker lock(&mutex);
        installed = voices;
        listingDelayMs = delayMs;
    }
    // Waits up to five seconds for loading to end and returns false on timeout, so
    // ASSERT_TRUE(loaded(vm)) stops the test instead of letting it hang.
    static bool loaded(VoicesVM& vm) { return QTest::qWaitFor([&] { return !vm.isLoading(); }, 5000); }

    // Listing sleeps for the configured delay, and speak reports a start at once, so the view
    // model sees the engine speaking right after it asks.
    class SlowFake : public FakeSynthesizer {
    public:
        SlowFake(QList<SpeechVoice> voices, int delayMs) : FakeSynthesizer(std::move(voices)), m_delayMs(delayMs) {}
        QList<SpeechVoice> speechVoices() const override {
            QThread::msleep(m_delayMs);
            return FakeSynthesizer::speechVoices();
        }
        void speak(const SpeechUtterance& utterance) override {
            FakeSynthesizer::speak(utterance);
            start();
        }
        // Counts only stops that interrupt speech, checked before the base class clears speaking.
        void stopSpeaking() override {
            if (speaking)
                ++stoppedWhileSpeaking;
            FakeSynthesizer::stopSpeaking();
        }
        // Static and never reset, so tests compare it with a value read just before the step under
        // test.
        static inline int stoppedWhileSpeaking = 0;

    private:
        int m_delayMs;
    };

    TestSandbox sandbox;
    QMutex mutex;
    QList<SpeechVoice> installed;
    int listingDelayMs = 0;
    int made = 0;
    // The QPointer becomes null when the preview engine is destroyed, which shows whether the
    // engine was deleted along with its view model.
    QPointer<SpeechSynthesizer> preview;
};

// Listing is made to take 400 ms, so a loadVoicesIfNeeded that returns within 200 ms shows that
// the calling thread did not wait for the listing.
TEST_F(VoicesVMTest, ListsOffTheWindowsThreadOnceAndAgainOnSync) {
    setVoices(installed, 400);
    VoicesVM vm;
    QElapsedTimer clock;
    clock.start();
    vm.loadVoicesIfNeeded();
    EXPECT_LT(clock.elapsed(), 200) << "listing must not hold up the window";
    EXPECT_TRUE(vm.isLoading());
    vm.loadVoicesIfNeeded(); // a second appearance while loading lists nothing more
    ASSERT_TRUE(loaded(vm));
    EXPECT_EQ(titles(vm.voiceSections()), (QStringList{QStringLiteral("English (United Kingdom)"),
                                                       QStringLiteral("English (United States)"),
                                                       QStringLiteral("Français (France)")}));
    EXPECT_EQ(names(vm.voiceSections().at(1).voices), (QStringList{QStringLiteral("Ada"), QStringLiteral("Alan")}));
    // One engine made across both load calls shows that the call made during loading started no
    // second listing.
    const int listings = made;
    EXPECT_EQ(listings, 1);

    // Shown again while it still exists: nothing is listed.
    vm.loadVoicesIfNeeded();
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(made, listings);

    // "Sync Voices" lists again, so a voice installed meanwhile appears.
    setVoices(installed + QList<SpeechVoice>{voice("flite:en-US:kal", "kal", "en-US")}, 0);
    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), true);
    // With haptic feedback on, a reload gives exactly one selection haptic.
    vm.reloadVoices();
    EXPECT_EQ(Haptics::shared().selectionCount(), 1);
    ASSERT_TRUE(loaded(vm));
    EXPECT_EQ(vm.voiceCount(), 5);
    EXPECT_EQ(names(vm.voiceSections().at(1).voices).last(), QStringLiteral("kal"));
}

TEST_F(VoicesVMTest, AnOlderListingNeverOverwritesANewerOne) {
    setVoices({voice("old", "Old", "en-US")}, 600);
    VoicesVM vm;
    vm.loadVoicesIfNeeded();
    // The short wait lets the slow first listing start with the "Old" voice before the voices are
    // replaced.
    QTest::qWait(50);
    setVoices({voice("new", "New", "en-US")}, 0);
    vm.reloadVoices();
    ASSERT_TRUE(loaded(vm));
    // After the reload has finished, the 600 ms listing delivers its stale result within this
    // wait, and the model must still hold only "new".
    QTest::qWait(800); // the slow first listing ends now
    ASSERT_EQ(vm.voiceCount(), 1);
    EXPECT_EQ(vm.voiceSections().first().voices.first().identifier, QStringLiteral("new"));
}

TEST_F(VoicesVMTest, SearchKeepsMatchingSectionsOnly) {
    VoicesVM vm;
    vm.loadVoicesIfNeeded();
    ASSERT_TRUE(loaded(vm));
    // Reads each filtered section's id from the QVariantMap form that the screen receives.
    const auto sectionIds = [&] {
        QStringList ids;
        for (const QVariant& s : vm.sections())
            ids.append(s.toMap().value(QStringLiteral("id")).toString());
        return ids;
    };
    EXPECT_EQ(vm.sections().size(), 3);
    vm.setSearchText(QStringLiteral("gb")); // a region part of a tag
    EXPECT_EQ(sectionIds(), QStringList{QStringLiteral("en-GB")});
    EXPECT_FALSE(vm.hasNoSearchResults());
    vm.setSearchText(QStringLiteral("A")); // Alan and Ada; no other name or tag holds an "a"
    EXPECT_EQ(sectionIds(), QStringList{QStringLiteral("en-US")});
    // The rows the screen lays out: a header before each section's voices.
    const QVariantList rows = vm.rows();
    // One header plus Ada and Alan make three rows, so Alan, second by name, is at row 2.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("header"));
    EXPECT_EQ(vm.rowOfVoice(QStringLiteral("espeak:en-US:Alan")), 2);
    // A voice filtered out by the search has no row and is reported as -1.
    EXPECT_EQ(vm.rowOfVoice(QStringLiteral("espeak:fr-FR:Céline")), -1);
    // hasNoSearchResults is true only when a search is set and no section is left.
    vm.setSearchText(QStringLiteral("klingon"));
    EXPECT_TRUE(vm.sections().isEmpty());
    EXPECT_TRUE(vm.hasNoSearchResults());
    vm.setSearchText(QString());
    EXPECT_FALSE(vm.hasNoSearchResults());
}

TEST_F(VoicesVMTest, AnEngineWithoutVoicesShowsTheEmptyState) {
    setVoices({});
    VoicesVM vm;
    vm.loadVoicesIfNeeded();
    ASSERT_TRUE(loaded(vm));
    EXPECT_TRUE(vm.sections().isEmpty());
    EXPECT_FALSE(vm.hasNoSearchResults()) << "without a search the instructions row stays";
    EXPECT_EQ(vm.currentVoiceID(), QString());
    vm.setSearchText(QStringLiteral("a"));
    EXPECT_TRUE(vm.hasNoSearchResults());
    // The preview still runs, with the engine's default voice.
    vm.togglePreview();
    ASSERT_TRUE(preview);
    auto* fake = static_cast<FakeSynthesizer*>(preview.data());
    ASSERT_EQ(fake->spoken.size(), 1);
    // An utterance with no voice leaves the choice to the engine's default.
    EXPECT_FALSE(fake->spoken.first().voice.has_value());
}

TEST_F(VoicesVMTest, ChosenVoiceElseTheLocalesVoice) {
    VoicesVM vm;
    vm.loadVoicesIfNeeded();
    ASSERT_TRUE(loaded(vm));
    // Nothing chosen: the first voice of the user's language and region carries the mark.
    EXPECT_EQ(vm.currentVoiceID(), QStringLiteral("espeak:en-US:Alan"));
    // The spy catches the change signal raised when the stored setting changes, with no call on
    // the model.
    QSignalSpy current(&vm, &VoicesVM::currentVoiceIDChanged);
    UserDefaults::standard().setValue(QStringLiteral("selectedVoiceID"), QStringLiteral("espeak:fr-FR:Céline"));
    EXPECT_EQ(vm.currentVoiceID(), QStringLiteral("espeak:fr-FR:Céline"));
    // EXPECT_GE allows the signal to be emitted more than once.
    EXPECT_GE(current.size(), 1);
    // A stored voice that is gone marks no row; the preview then speaks with the engine's default.
    UserDefaults::standard().setValue(QStringLiteral("selectedVoiceID"), QStringLiteral("espeak:xx:Gone"));
    EXPECT_EQ(vm.rowOfVoice(vm.currentVoiceID()), -1);
    vm.togglePreview();
    ASSERT_TRUE(preview);
    auto* fake = static_cast<FakeSynthesizer*>(preview.data());
    ASSERT_EQ(fake->spoken.size(), 1);
    EXPECT_FALSE(fake->spoken.first().voice.has_value());
}

TEST_F(VoicesVMTest, PreviewSelectionAndClosingStopSpeech) {
    // Haptics are turned off so the later selection can be checked to give none.
    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), false);
    auto vm = std::make_unique<VoicesVM>();
    vm->loadVoicesIfNeeded();
    ASSERT_TRUE(loaded(*vm));
    // Speed index 0 and pitch index 2 become rate 0.3 and pitch multiplier 1.5 on the utterance,
    // the same values the settings table in the next test stores.
    vm->chooseSpeed(0);
    vm->choosePitch(2);
    vm->togglePreview();
    ASSERT_TRUE(preview);
    // static_cast is valid here because every engine the fixture's factory builds is a SlowFake.
    auto* fake = static_cast<FakeSynthesizer*>(preview.data());
    EXPECT_TRUE(vm->isSpeaking());
    ASSERT_EQ(fake->spoken.size(), 1);
    EXPECT_EQ(fake->spoken.first().speechString, VoicesVM::previewText);
    EXPECT_EQ(fake->spoken.first().voice->identifier, QStringLiteral("espeak:en-US:Alan"));
    EXPECT_FLOAT_EQ(fake->spoken.first().rate, 0.3f);
    EXPECT_FLOAT_EQ(fake->spoken.first().pitchMultiplier, 1.5f);

    // Choosing a voice stops the preview and stores it; nothing is spoken, no haptic with it off.
    vm->selectVoice(QStringLiteral("espeak:en-GB:Beth"));
    EXPECT_FALSE(vm->isSpeaking());
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("selectedVoiceID"), {}),
              QStringLiteral("espeak:en-GB:Beth"));
    EXPECT_EQ(fake->spoken.size(), 1);
    EXPECT_EQ(Haptics::shared().selectionCount(), 0);

    // The next preview speaks with the new voice; "Stop Preview" stops it.
    vm->togglePreview();
    EXPECT_EQ(fake->spoken.last().voice->identifier, QStringLiteral("espeak:en-GB:Beth"));
    vm->togglePreview();
    EXPECT_FALSE(vm->isSpeaking());
    EXPECT_EQ(fake->spoken.size(), 2);

    // Closing while it speaks stops it.
    vm->togglePreview();
    ASSERT_TRUE(fake->speaking);
    // The static counter is read first, so closing must raise it by exactly one.
    const int stops = SlowFake::stoppedWhileSpeaking;
    // Destroying the view model while it speaks must stop the engine and then delete it, which
    // nulls the QPointer.
    vm.reset();
    EXPECT_EQ(SlowFake::stoppedWhileSpeaking, stops + 1);
    EXPECT_FALSE(preview) << "the preview's engine goes with the picker";
}

TEST_F(VoicesVMTest, SpeedAndPitchPickersStoreTheirValues) {
    VoicesVM vm;
    // Nothing stored: both pickers show "Default".
    EXPECT_EQ(vm.speedLabels().at(vm.speedIndex()), QStringLiteral("Default"));
    EXPECT_EQ(vm.pitchLabels().at(vm.pitchIndex()), QStringLiteral("Default"));
    // Each case gives the picker, the index and the value expected in the settings: speed 0, 1, 2
    // store 0.3, 0.5, 0.6 and pitch 0, 1, 2 store 0.3, 1.0, 1.5; the index read back must be the
    // one chosen.
    const std::tuple<bool, int, double> cases[] = {
        {true, 0, 0.3}, {true, 2, 0.6}, {true, 1, 0.5}, {false, 0, 0.3}, {false, 2, 1.5}, {false, 1, 1.0},
    };
    for (const auto& [speed, index, value] : cases) {
        speed ? vm.chooseSpeed(index) : vm.choosePitch(index);
        const QString key = speed ? QStringLiteral("selectedVoiceSpeed") : QStringLiteral("selectedVoicePitch");
        // The fallback of -1 matches no option value, so a missing key fails the check.
        EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue(key, -1), value);
        EXPECT_EQ(speed ? vm.speedIndex() : vm.pitchIndex(), index);
    }
    // A stored value that is no option shows none chosen; out-of-range picks store nothing.
    UserDefaults::standard().setValue(QStringLiteral("selectedVoiceSpeed"), 0.45);
    EXPECT_EQ(vm.speedIndex(), -1);
    // Index 7 is beyond the three options, so the stored 0.45 stays unchanged.
    vm.chooseSpeed(7);
    EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue(QStringLiteral("selectedVoiceSpeed"), -1), 0.45);
    // A non-number stored for pitch is read back as the Default option.
    UserDefaults::standard().setValue(QStringLiteral("selectedVoicePitch"), QStringLiteral("loud"));
    EXPECT_EQ(vm.pitchLabels().at(vm.pitchIndex()), QStringLiteral("Default"));
}

} // namespace
