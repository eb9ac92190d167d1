#pragma once

#include "SpeechUtterance.h"
#include "SpeechVoice.h"

#include <QList>
#include <QObject>
#include <memory>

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

    // The desktop's synthesizer (QTextToSpeech on the preferred engine).
    static std::unique_ptr<SpeechSynthesizer> makeSystem(QObject* parent = nullptr);

Q_SIGNALS:
    void didStart();
    void didFinish();
    void didCancel();
};
