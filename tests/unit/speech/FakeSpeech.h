#pragma once

#include "AudioSession.h"
#include "SpeechSynthesizer.h"

#include <QList>
#include <QString>
#include <optional>

// Stands in for the speech engine: records what it is asked and reports start/end when told to,
// the way a real engine does (a stop while speaking reports a cancel; a stop while idle, nothing).
class FakeSynthesizer : public SpeechSynthesizer {
public:
    explicit FakeSynthesizer(QList<SpeechVoice> voices = {}) : m_voices(std::move(voices)) {}

    void speak(const SpeechUtterance& utterance) override { spoken.append(utterance); }
    void stopSpeaking() override {
        ++stopCount;
        if (speaking) {
            speaking = false;
            Q_EMIT didCancel();
        }
    }
    QList<SpeechVoice> speechVoices() const override {
        ++voiceListings;
        return m_voices;
    }

    void start() {
        speaking = true;
        Q_EMIT didStart();
    }
    void finish() {
        speaking = false;
        Q_EMIT didFinish();
    }

    QList<SpeechUtterance> spoken;
    int stopCount = 0;
    mutable int voiceListings = 0;
    bool speaking = false;

private:
    QList<SpeechVoice> m_voices;
};

// An audio session whose category or activation can be made to fail; records every call.
class TestAudioSession : public AudioSession {
public:
    std::optional<AudioSessionError> setCategory(Category category, CategoryOptions options) override {
        ++categoryCalls;
        if (categoryFailure)
            return AudioSessionError{*categoryFailure};
        return AudioSession::setCategory(category, options);
    }
    std::optional<AudioSessionError> setActive(bool active, SetActiveOptions options) override {
        (active ? activations : deactivations)++;
        if (active && activationFailure)
            return AudioSessionError{*activationFailure};
        if (!active && deactivationFailure)
            return AudioSessionError{*deactivationFailure};
        return AudioSession::setActive(active, options);
    }

    std::optional<QString> categoryFailure;
    std::optional<QString> activationFailure;
    std::optional<QString> deactivationFailure;
    int categoryCalls = 0;
    int activations = 0;
    int deactivations = 0;
};
