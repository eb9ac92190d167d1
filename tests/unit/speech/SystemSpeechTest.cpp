#include "AudioSession.h"
#include "QtSpeechSynthesizer.h"
#include "SpeechManager.h"
#include "TempDir.h"

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// The in-process engine: a speech daemon with no audio device behind it can hang a test run, and the
// daemon is shared with whatever else runs on the machine.
QString systemEngine() { return QStringLiteral("flite"); }

// Why this desktop cannot speak, or none when it has an engine that initialises with a voice.
std::optional<std::string> missingEngine(const QtSpeechSynthesizer& synth) {
    const std::string engine = synth.engine().toStdString();
    if (engine.empty())
        return "no Qt speech engine plugin installed (qt6-speech-flite-plugin)";
    if (!synth.isAvailable())
        return "speech engine '" + engine + "' did not initialise";
    if (synth.speechVoices().isEmpty())
        return "speech engine '" + engine + "' has no voices";
    return std::nullopt;
}

TEST(SystemSpeech, VoiceIdentifiersAreStableAndUnique) {
    QtSpeechSynthesizer first(systemEngine());
    if (const auto reason = missingEngine(first))
        GTEST_SKIP() << *reason;
    QtSpeechSynthesizer second(systemEngine());
    const QList<SpeechVoice> voices = first.speechVoices();
    EXPECT_EQ(second.speechVoices(), voices);
    for (const SpeechVoice& voice : voices) {
        SCOPED_TRACE(voice.identifier.toStdString());
        EXPECT_FALSE(voice.name.isEmpty());
        EXPECT_FALSE(voice.language.isEmpty());
        EXPECT_TRUE(voice.identifier.startsWith(first.engine() + QLatin1Char(':')));
    }
    QSet<QString> identifiers;
    for (const SpeechVoice& voice : voices)
        identifiers.insert(voice.identifier);
    EXPECT_EQ(identifiers.size(), voices.size());
}

TEST(SystemSpeech, SpeaksAShortTextToTheEnd) {
    TestSandbox sandbox;
    auto owned = std::make_unique<QtSpeechSynthesizer>(systemEngine());
    QtSpeechSynthesizer* synth = owned.get();
    if (const auto reason = missingEngine(*synth))
        GTEST_SKIP() << *reason;
    QString engineError;
    QObject::connect(synth, &QtSpeechSynthesizer::engineError, synth,
                     [&](const QString& description) { engineError = description; });
    AudioSession session;
    SpeechManager manager(std::move(owned), session);

    manager.speak(QStringLiteral("Hi."));
    const bool started = QTest::qWaitFor([&] { return manager.isSpeaking() || !engineError.isEmpty(); }, 10000);
    if (!manager.isSpeaking() && !engineError.isEmpty())
        GTEST_SKIP() << "the engine cannot play here: " << engineError.toStdString();
    ASSERT_TRUE(started) << "speech never started";

    // Without an audio device some engines accept the text and never report its end; stopping must
    // still end speech and release the session then.
    if (!QTest::qWaitFor([&] { return !manager.isSpeaking(); }, 10000)) {
        manager.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isSpeaking(); }, 5000)) << "stop did not end speech";
        EXPECT_FALSE(session.isActive());
        GTEST_SKIP() << "the engine never finished speaking here (no audio output?); checked stop instead";
    }
    EXPECT_FALSE(session.isActive());
}

} // namespace
