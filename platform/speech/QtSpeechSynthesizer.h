#pragma once

#include "SpeechSynthesizer.h"

#include <QHash>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>
#include <optional>

// SpeechSynthesizer over QTextToSpeech. QTextToSpeech 6.4 reports only state changes, so start is
// the move into Speaking and the end is the move out of it: a cancel when stopSpeaking asked for it
// or the engine failed, a finish otherwise.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit QtSpeechSynthesizer(const QString& engine = preferredEngine(), QObject* parent = nullptr);

    // "speechd" when speech-dispatcher answers, else "flite", else whatever Qt offers first (or "").
    // Probed once per process.
    static QString preferredEngine();

    QString engine() const;
    // False when the engine could not be initialised (for example no speech-dispatcher running).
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
    // The voices listed under these engine locales, in order and without repeats. The engine lists
    // voices per locale only, so each locale not seen before costs a switch of the engine's locale.
    QList<SpeechVoice> voicesIn(const QList<QLocale>& locales) const;
    void onStateChanged(QTextToSpeech::State state);

    QTextToSpeech* m_tts;
    QString m_engine;
    QVoice m_defaultVoice;
    bool m_speaking = false;
    bool m_stopRequested = false;
    mutable std::optional<QList<SpeechVoice>> m_allVoices;
    mutable QHash<QLocale, QList<SpeechVoice>> m_localeVoices;
    mutable QHash<QString, QVoice> m_engineVoices;
};
