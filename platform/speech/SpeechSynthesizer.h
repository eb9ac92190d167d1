#pragma once

#include "SpeechUtterance.h"
#include "SpeechVoice.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// Speaks utterances and reports their start and their end. didStart comes when speech begins;
// didFinish when an utterance has been spoken to its end; didCancel when it was stopped (or the
// engine failed) part-way. Nothing is reported for an utterance that never started, nor for a stop
// while idle. Implementations may emit from another thread; receivers connect with a context object.
class SpeechSynthesizer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void speak(const SpeechUtterance& utterance) = 0;
    // Stops at once, mid-word.
    virtual void stopSpeaking() = 0;
    // The installed voices of this synthesizer.
    virtual QList<SpeechVoice> speechVoices() const = 0;
    // One voice, without listing all of them where the engine allows (listing can take seconds).
    // An empty or unknown identifier gives none.
    virtual std::optional<SpeechVoice> voiceWithIdentifier(const QString& identifier) const {
        return SpeechVoices::withIdentifier(speechVoices(), identifier);
    }
    // The voice for a locale identifier, chosen as SpeechVoices::forLanguage does.
    virtual std::optional<SpeechVoice> voiceForLanguage(const QString& localeIdentifier) const {
        return SpeechVoices::forLanguage(speechVoices(), localeIdentifier);
    }

    // The desktop's synthesizer (QTextToSpeech on the preferred engine), or what the factory set
    // below makes. May be called on any thread; the synthesizer belongs to that thread.
    static std::unique_ptr<SpeechSynthesizer> makeSystem(QObject* parent = nullptr);
    // Replaces the desktop's synthesizer for the whole process (screen tests); empty restores it.
    // Set it before any screen makes a synthesizer.
    using Factory = std::function<std::unique_ptr<SpeechSynthesizer>(QObject* parent)>;
    static void setSystemFactory(Factory factory);

Q_SIGNALS:
    void didStart();
    void didFinish();
    void didCancel();
};
