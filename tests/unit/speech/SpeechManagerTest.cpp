/*
 * Checks SpeechManager against a fake synthesizer and a test audio session: which voice it picks,
 * what utterance it hands over, how it sets up and releases the audio session, and when it reports
 * speaking. The fixture pins the default locale to en_US and captures every Console line into
 * lines, restoring both in TearDown so tests do not leak into each other. makeManager gives the
 * manager a fresh FakeSynthesizer and keeps a raw pointer to it in synth, which each later call
 * repoints to the newest fake. Tests move speech forward themselves by calling start and finish on
 * that fake.
 */
#include "FakeSpeech.h"
#include "SpeechManager.h"
#include "TempDir.h"
#include "Console.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

// One German and two English voices; under the en_US default locale the manager's default voice
// resolves to the en-US one, which several tests expect.
const SpeechVoice german{QStringLiteral("test:de-DE:Anna"), QStringLiteral("Anna"), QStringLiteral("de-DE")};
const SpeechVoice british{QStringLiteral("test:en-GB:Daniel"), QStringLiteral("Daniel"), QStringLiteral("en-GB")};
const SpeechVoice american{QStringLiteral("test:en-US:Samantha"), QStringLiteral("Samantha"), QStringLiteral("en-US")};

class SpeechManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pinning the locale makes the fallback voice predictable in every test.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // setSink returns the sink it replaces, kept so TearDown can restore it; until then each
        // Console line lands in lines, which tests check for printed errors.
        m_previousSink = Console::setSink([this](const QString& line) { lines << line; });
    }
    void TearDown() override {
        Console::setSink(m_previousSink);
        QLocale::setDefault(QLocale::system());
    }

    // The manager owns its synthesizer; the test keeps a pointer to drive it.
    std::unique_ptr<SpeechManager> makeManager(QList<SpeechVoice> voices = {german, british, american}) {
        auto synthesizer = std::make_unique<FakeSynthesizer>(std::move(voices));
        // Valid only while the returned manager lives; a second makeManager call repoints it, so a
        // test that needs two managers copies it first.
        synth = synthesizer.get();
        // Every manager made here works with the fixture's one session, so session checks see what
        // the latest speak or stop did to it.
        return std::make_unique<SpeechManager>(std::move(synthesizer), session);
    }

    TestSandbox sandbox;
    TestAudioSession session;
    FakeSynthesizer* synth = nullptr;
    QStringList lines;

private:
    Console::Sink m_previousSink;
};

// A stored selectedVoiceID wins, otherwise the locale's voice, otherwise an empty identifier. The
// setting is read at lookup, since the existing manager picks up the new voice without being
// rebuilt; the empty case needs a manager made under fr_FR, where none of the three voices
// matches.
TEST_F(SpeechManagerTest, CurrentVoiceIsTheChosenOneElseTheLocalesElseEmpty) {
    auto manager = makeManager();
    EXPECT_EQ(manager->currentVoiceID(), american.identifier);

    UserDefaults::standard().setValue(QStringLiteral("selectedVoiceID"), german.identifier);
    EXPECT_EQ(manager->currentVoiceID(), german.identifier);

    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    UserDefaults::standard().remove(QStringLiteral("selectedVoiceID"));
    auto noFrenchVoice = makeManager();
    EXPECT_FALSE(noFrenchVoice->defaultVoice().has_value());
    EXPECT_EQ(noFrenchVoice->currentVoiceID(), QString());
}

TEST_F(SpeechManagerTest, CreationAsksTheSynthesizerForNoVoice) {
    auto manager = makeManager();
    // voiceListings counts voice list queries; zero shows the constructor does not query the
    // synthesizer.
    EXPECT_EQ(synth->voiceListings, 0);
    // The default voice is that of the locale current at creation, even when looked up later.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(manager->currentVoiceID(), american.identifier);
}

// Both values are stored away from the defaults of 0.5 and 1.0, so a manager that used defaults or
// rescaled the settings would fail here.
TEST_F(SpeechManagerTest, SpeakHandsStoredSpeedAndPitchUnchanged) {
    UserDefaults::standard().setValue(QStringLiteral("selectedVoiceSpeed"), 0.3);
    UserDefaults::standard().setValue(QStringLiteral("selectedVoicePitch"), 0.3);
    auto manager = makeManager();

    manager->speak(QStringLiteral("Read me"));

    ASSERT_EQ(synth->spoken.size(), 1);
    const SpeechUtterance& u = synth->spoken.constFirst();
    EXPECT_EQ(u.speechString, QStringLiteral("Read me"));
    EXPECT_FLOAT_EQ(u.rate, 0.3f);
    EXPECT_FLOAT_EQ(u.pitchMultiplier, 0.3f);
    ASSERT_TRUE(u.voice.has_value());
    EXPECT_EQ(u.voice->identifier, american.identifier);
    // speak sets playback with mixWithOthers and activates the session before the synthesizer gets
    // the utterance; an empty lines shows nothing was printed.
    EXPECT_EQ(session.category(), AudioSession::Category::playback);
    EXPECT_EQ(session.categoryOptions(), AudioSession::CategoryOptions(AudioSession::CategoryOption::mixWithOthers));
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(SpeechManagerTest, AbsentSettingsGiveNormalRateAndPitch) {
    auto manager = makeManager();
    manager->speak(QStringLiteral("x"));
    ASSERT_EQ(synth->spoken.size(), 1);
    // With nothing stored, rate defaults to 0.5 and pitch to 1.0.
    EXPECT_FLOAT_EQ(synth->spoken[0].rate, 0.5f);
    EXPECT_FLOAT_EQ(synth->spoken[0].pitchMultiplier, 1.0f);
}

TEST_F(SpeechManagerTest, VoiceComesFromTheGivenIdentifierWhenThereIsOne) {
    struct Case {
        const char* what;
        std::optional<QString> given;
        std::optional<QString> expectedVoice;
    };
    // An identifier matching no installed voice, the empty one included, gives an utterance with
    // no voice instead of falling back to the current voice.
    const Case cases[] = {
        {"none given: current voice", std::nullopt, american.identifier},
        {"an installed voice", british.identifier, british.identifier},
        {"an unknown voice: engine default", QStringLiteral("test:xx:Nobody"), std::nullopt},
        {"the empty identifier: engine default", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager per case, so spoken holds only this case's utterance.
        auto manager = makeManager();
        if (c.given)
            manager->speak(QStringLiteral("x"), *c.given);
        else
            manager->speak(QStringLiteral("x"));
        ASSERT_EQ(synth->spoken.size(), 1);
        const auto& voice = synth->spoken[0].voice;
        // Turns the optional voice into its identifier so a missing voice compares equal to
        // nullopt.
        EXPECT_EQ(voice ? std::optional<QString>(voice->identifier) : std::nullopt, c.expectedVoice);
    }
}

// Whichever step fails, its error text is printed once and nothing reaches the synthesizer, yet
// the utterance is kept and no speaking signal fires. When setting the category fails, activation
// is never tried, hence zero activations there and one when activation itself fails.
TEST_F(SpeechManagerTest, AudioSessionFailurePrintsOneLineAndSpeaksNothing) {
    struct Case {
        const char* what;
        bool failCategory;
    };
    for (const Case c : {Case{"category", true}, Case{"activation", false}}) {
        SCOPED_TRACE(c.what);
        lines.clear();
        // A session per case, since the fixture's session has no failure set.
        TestAudioSession failing;
        (c.failCategory ? failing.categoryFailure : failing.activationFailure) =
            QStringLiteral("The operation couldn’t be completed.");
        auto synthesizer = std::make_unique<FakeSynthesizer>();
        FakeSynthesizer* fake = synthesizer.get();
        SpeechManager manager(std::move(synthesizer), failing);
        QSignalSpy speaking(&manager, &SpeechManager::isSpeakingChanged);

        manager.speak(QStringLiteral("Nothing will be heard"));

        EXPECT_EQ(lines, QStringList{QStringLiteral("The operation couldn’t be completed.")});
        EXPECT_TRUE(fake->spoken.isEmpty());
        ASSERT_TRUE(manager.utterance().has_value());
        EXPECT_EQ(manager.utterance()->speechString, QStringLiteral("Nothing will be heard"));
        EXPECT_FALSE(manager.isSpeaking());
        EXPECT_EQ(speaking.count(), 0);
        EXPECT_EQ(failing.activations, c.failCategory ? 0 : 1);
    }
}

TEST_F(SpeechManagerTest, StoppingHalfWayEndsSpeechAndReleasesTheSession) {
    auto manager = makeManager();
    QSignalSpy speaking(manager.get(), &SpeechManager::isSpeakingChanged);
    manager->speak(QStringLiteral("A long answer"));
    // isSpeaking follows the engine's start callback, not the speak call, so the first signal
    // comes only here.
    synth->start();
    EXPECT_TRUE(manager->isSpeaking());
    EXPECT_EQ(speaking.count(), 1);

    manager->stop();

    // stop stops the synthesizer once, drops the utterance, emits the second change and
    // deactivates with notifyOthersOnDeactivation.
    EXPECT_EQ(synth->stopCount, 1);
    EXPECT_FALSE(manager->utterance().has_value());
    EXPECT_FALSE(manager->isSpeaking());
    EXPECT_EQ(speaking.count(), 2);
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(session.lastSetActiveOptions(),
              AudioSession::SetActiveOptions(AudioSession::SetActiveOption::notifyOthersOnDeactivation));
}

// A deactivation error after finishing is swallowed: deactivation is tried once and nothing is
// printed.
TEST_F(SpeechManagerTest, FinishingEndsSpeechAndAFailedDeactivationIsIgnored) {
    session.deactivationFailure = QStringLiteral("busy");
    auto manager = makeManager();
    manager->speak(QStringLiteral("Short"));
    synth->start();
    synth->finish();
    EXPECT_FALSE(manager->isSpeaking());
    EXPECT_EQ(session.deactivations, 1);
    EXPECT_TRUE(lines.isEmpty());
    // The utterance is only dropped by stop.
    EXPECT_TRUE(manager->utterance().has_value());
}

TEST_F(SpeechManagerTest, StopWhileIdleOnlyClearsTheUtterance) {
    auto manager = makeManager();
    manager->speak(QStringLiteral("x"));
    // The spy starts after speak; with no start reported, stop must emit nothing and leave the
    // session's deactivation count at zero.
    QSignalSpy speaking(manager.get(), &SpeechManager::isSpeakingChanged);
    manager->stop();
    EXPECT_FALSE(manager->utterance().has_value());
    EXPECT_EQ(speaking.count(), 0);
    EXPECT_EQ(session.deactivations, 0);
}

// Managers share the stored settings: a voice set through one raises currentVoiceIDChanged on the
// other, and its next speak uses the new voice and speed. The count of one, although speed changes
// too, shows a speed change does not raise that signal.
TEST_F(SpeechManagerTest, AVoiceChosenElsewhereIsUsedByTheNextSpeak) {
    auto workspace = makeManager();
    // Kept before the next makeManager repoints synth.
    FakeSynthesizer* workspaceSynth = synth;
    auto picker = makeManager();
    QSignalSpy changed(workspace.get(), &SpeechManager::currentVoiceIDChanged);

    picker->setSelectedVoiceID(british.identifier);
    picker->setSelectedVoiceSpeed(0.6);

    EXPECT_EQ(changed.count(), 1);
    workspace->speak(QStringLiteral("x"));
    ASSERT_EQ(workspaceSynth->spoken.size(), 1);
    EXPECT_EQ(workspaceSynth->spoken[0].voice->identifier, british.identifier);
    EXPECT_FLOAT_EQ(workspaceSynth->spoken[0].rate, 0.6f);
}

TEST_F(SpeechManagerTest, CallbacksFromAnotherThreadArePublishedOnTheGuiThread) {
    auto manager = makeManager();
    QThread* publishedOn = nullptr;
    // A direct connection runs the lambda in the emitting thread, so publishedOn records where the
    // signal was emitted.
    QObject::connect(manager.get(), &SpeechManager::isSpeakingChanged, manager.get(),
                     [&] { publishedOn = QThread::currentThread(); }, Qt::DirectConnection);

    // The engine callback comes from a plain thread that is joined before checking, so any state
    // change must have been queued rather than applied there.
    std::thread engineThread([this] { synth->start(); });
    engineThread.join();
    EXPECT_FALSE(manager->isSpeaking()); // not yet: queued to the GUI thread

    // Delivers the queued callback on this, the application's thread.
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager->isSpeaking());
    EXPECT_EQ(publishedOn, QCoreApplication::instance()->thread());
}

} // namespace
