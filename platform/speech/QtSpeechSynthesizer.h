#pragma once

#include "SpeechSynthesizer.h"

#include <QHash>
#include <QTextToSpeech>
#include <QVoice>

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
    QList<SpeechVoice> speechVoices() const override;

Q_SIGNALS:
    // The engine's own description of a failure (no audio device, lost connection, ...).
    void engineError(const QString& description);

private:
    void loadVoices() const;
    void onStateChanged(QTextToSpeech::State state);

    QTextToSpeech* m_tts;
    QString m_engine;
    QVoice m_defaultVoice;
    bool m_speaking = false;
    bool m_stopRequested = false;
    // Built on first use: QTextToSpeech lists voices per locale, so listing all means walking them.
    mutable bool m_voicesLoaded = false;
    mutable QList<SpeechVoice> m_voices;
    mutable QHash<QString, QVoice> m_engineVoices;
};
