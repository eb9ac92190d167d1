/*
 * Fake speech engine whose state lives in one mutex-guarded Shared for the whole process, so tests
 * use the static setters and readers while every engine made by the factory from install() reads
 * the same voices and records into the same lists. speak records the utterance and marks that
 * instance as speaking. stopSpeaking counts every call. speechVoices copies under the lock and
 * only then sleeps.
 */
#include "FakeSpeech.h"

#include <QThread>

namespace {

// Voices are listed on a loading thread, so what the test sets is guarded.
struct Shared {
    QMutex mutex;
    QList<SpeechVoice> voices;
    int listingDelayMs = 0;
    QList<FakeSpeech::Spoken> spoken;
    int stops = 0;
};

// A function-local static, built on first use from any thread.
Shared& shared() {
    static Shared state;
    return state;
}

} // namespace

void FakeSpeech::install() {
    SpeechSynthesizer::setSystemFactory([](QObject* parent) -> std::unique_ptr<SpeechSynthesizer> {
        auto fake = std::make_unique<FakeSpeech>();
        fake->setParent(parent);
        return fake;
    });
}

void FakeSpeech::setVoices(const QList<SpeechVoice>& voices) {
    QMutexLocker lock(&shared().mutex);
    shared().voices = voices;
}

void FakeSpeech::setListingDelayMs(int delayMs) {
    QMutexLocker lock(&shared().mutex);
    shared().listingDelayMs = delayMs;
}

QList<FakeSpeech::Spoken> FakeSpeech::spoken() {
    QMutexLocker lock(&shared().mutex);
    return shared().spoken;
}

int FakeSpeech::stopCount() {
    QMutexLocker lock(&shared().mutex);
    return shared().stops;
}

// The voice list is kept, so a test sets voices once and can still reset the rest between cases.
void FakeSpeech::reset() {
    QMutexLocker lock(&shared().mutex);
    shared().spoken.clear();
    shared().stops = 0;
    shared().listingDelayMs = 0;
}

void FakeSpeech::speak(const SpeechUtterance& utterance) {
    {
        QMutexLocker lock(&shared().mutex);
        shared().spoken.append(Spoken{utterance.speechString, utterance.voice ? utterance.voice->identifier : QString(),
                                      utterance.rate, utterance.pitchMultiplier});
    }
    // The speaking flag belongs to each instance, not to the shared state.
    m_speaking = true;
    Q_EMIT didStart();
}

void FakeSpeech::stopSpeaking() {
    {
        QMutexLocker lock(&shared().mutex);
        ++shared().stops;
    }
    // Only a stop during speech emits didCancel; a stop on an idle engine is counted but signals
    // nothing.
    if (m_speaking) {
        m_speaking = false;
        Q_EMIT didCancel();
    }
}

QList<SpeechVoice> FakeSpeech::speechVoices() const {
    int delay = 0;
    QList<SpeechVoice> voices;
    {
        QMutexLocker lock(&shared().mutex);
        delay = shared().listingDelayMs;
        voices = shared().voices;
    }
    // The sleep comes after the lock is released, so setters and readers on other threads are not
    // held up by a slow listing.
    if (delay > 0)
        QThread::msleep(static_cast<unsigned long>(delay));
    return voices;
}
