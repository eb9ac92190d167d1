#pragma once

#include "SpeechSynthesizer.h"

#include <QList>
#include <QMutex>
#include <QString>

// The speech engine of the screen tests: the voices it lists are set by the test, listing them can
// be made slow, and what it is asked to speak is recorded. Speech starts at once and lasts until it
// is stopped.
class FakeSpeech : public SpeechSynthesizer {
public:
    struct Spoken {
        QString text;
        QString voiceIdentifier; // "" when the engine's default voice spoke
        float rate = 0;
        float pitch = 0;
    };

    // Makes every synthesizer of the process a FakeSpeech.
    static void install();
    static void setVoices(const QList<SpeechVoice>& voices);
    static void setListingDelayMs(int delayMs);
    static QList<Spoken> spoken();
    static int stopCount();
    static void reset();

    void speak(const SpeechUtterance& utterance) override;
    void stopSpeaking() override;
    QList<SpeechVoice> speechVoices() const override;

private:
    bool m_speaking = false;
};
