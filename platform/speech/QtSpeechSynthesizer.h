#pragma once

#include "SpeechEngineModule.h"
#include "SpeechSynthesizer.h"

#include <memory>
#include <optional>

// SpeechSynthesizer over QTextToSpeech, whose engine is in a module loaded at the first synthesizer.
// QTextToSpeech 6.4 reports only state changes, so start is the move into Speaking and the end is
// the move out of it: a cancel when stopSpeaking asked for it or the engine failed, a finish
// otherwise. Without the module the synthesizer has no voices and speaks nothing.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit QtSpeechSynthesizer(const QString& engine = preferredEngine(), QObject* parent = nullptr);
    ~QtSpeechSynthesizer() override;

    // "speechd" when speech-dispatcher answers, else "flite", else whatever Qt offers first (or "",
    // also when the speech module is missing). Probed once per process.
    static QString preferredEngine();

    QString engine() const;
    // False when the engine could not be initialised (for example no speech-dispatcher running), or
    // the speech module is missing.
    bool isAvailable() const;

    void speak(const SpeechUtterance& utterance) override;
    void stopSpeaking() override;
    // All voices: walks every engine locale on first use (seconds with speech-dispatcher), then cached.
    QList<SpeechVoice> speechVoices() const override;
    // These two visit only the locales of the wanted language, so speaking never walks them all.
    std::optional<SpeechVoice> voiceWithIdentifier(const QString& identifier) const override;
    std::optional<SpeechVoice> voiceForLanguage(const QString& localeIdentifier) const override;

Q_SIGNALS:
    // The engine's own description of a failure (no audio device, lost connection, ...).
    void engineError(const QString& description);

private:
    void onStateChanged(SpeechEngine::State state);

    // Null when the module is missing.
    std::unique_ptr<SpeechEngine> m_engine;
    QString m_engineName;
    bool m_speaking = false;
    bool m_stopRequested = false;
    mutable std::optional<QList<SpeechVoice>> m_allVoices;
};
