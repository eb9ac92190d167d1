/*
 * Speaks text through a synthesizer and an audio session that are passed in, and reads the voice,
 * speed and pitch from the user-defaults store at every use. A speak call builds an utterance from
 * those settings and sets the session to playback that mixes with other audio. It then activates
 * the session and hands the utterance to the synthesizer; if the session reports an error, the
 * error is printed and nothing is spoken. The synthesizer's start, finish and cancel signals drive
 * isSpeaking, and finish or cancel also deactivates the session. When the store reports a change
 * under any of the three keys, this object emits the matching property-change signal.
 */
#include "SpeechManager.h"

#include "Console.h"
#include "UserDefaults.h"

#include <QLocale>

// Delegates to the injecting constructor with the platform synthesizer and the shared session, so
// both constructors wire the same connections.
SpeechManager::SpeechManager(QObject* parent)
    : SpeechManager(SpeechSynthesizer::makeSystem(), AudioSession::sharedInstance(), parent) {}

SpeechManager::SpeechManager(std::unique_ptr<SpeechSynthesizer> synthesizer, AudioSession& audioSession,
                             QObject* parent)
    : QObject(parent), m_synthesizer(std::move(synthesizer)), m_audioSession(audioSession),
      m_localeIdentifier(QLocale().name()) {

    // The selectedVoiceID and currentVoiceID properties share currentVoiceIDChanged, since the
    // current ID follows the selected one whenever a choice is set.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == selectedVoiceIDKey)
            Q_EMIT currentVoiceIDChanged();
        else if (key == selectedVoiceSpeedKey)
            Q_EMIT selectedVoiceSpeedChanged();
        else if (key == selectedVoicePitchKey)
            Q_EMIT selectedVoicePitchChanged();
    });

    // The synthesizer may report from its own thread: the context object queues these onto ours,
    // so isSpeaking is only ever published on the GUI thread.
    connect(m_synthesizer.get(), &SpeechSynthesizer::didStart, this, [this] { setSpeaking(true); });
    // Finish and cancel both go through speechEnded, so either way of ending clears isSpeaking and
    // releases the session.
    connect(m_synthesizer.get(), &SpeechSynthesizer::didFinish, this, &SpeechManager::speechEnded);
    connect(m_synthesizer.get(), &SpeechSynthesizer::didCancel, this, &SpeechManager::speechEnded);
}

SpeechManager::~SpeechManager() {
    // The synthesizer goes with us; whatever it reports while going must not reach a half-destroyed
    // manager.
    m_synthesizer->disconnect(this);
}

QString SpeechManager::selectedVoiceID() const {
    // An empty string means no choice; currentVoiceID then falls back to the locale's voice.
    return UserDefaults::standard().stringValue(selectedVoiceIDKey, QString());
}

void SpeechManager::setSelectedVoiceID(const QString& identifier) {
    UserDefaults::standard().setValue(selectedVoiceIDKey, identifier);
}

double SpeechManager::selectedVoiceSpeed() const {
    // Unset speed reads as 0.5, which speakWith narrows to a float for the utterance rate.
    return UserDefaults::standard().doubleValue(selectedVoiceSpeedKey, 0.5);
}

void SpeechManager::setSelectedVoiceSpeed(double speed) {
    UserDefaults::standard().setValue(selectedVoiceSpeedKey, speed);
}

double SpeechManager::selectedVoicePitch() const {
    // Unset pitch reads as 1.0, the multiplier that speakWith copies into the utterance.
    return UserDefaults::standard().doubleValue(selectedVoicePitchKey, 1.0);
}

void SpeechManager::setSelectedVoicePitch(double pitch) {
    UserDefaults::standard().setValue(selectedVoicePitchKey, pitch);
}

const std::optional<SpeechVoice>& SpeechManager::defaultVoice() const {
    // The flag is kept apart from the optional because a lookup may find no voice; without it an
    // empty answer would query the engine again at every call.
    if (!m_defaultVoiceResolved) {
        m_defaultVoice = m_synthesizer->voiceForLanguage(m_localeIdentifier);
        m_defaultVoiceResolved = true;
    }
    return m_defaultVoice;
}

QString SpeechManager::currentVoiceID() const {
    // For example, with nothing selected and a locale voice "v1", this returns "v1"; with no
    // locale voice it returns "".
    const QString selected = selectedVoiceID();
    if (!selected.isEmpty())
        return selected;
    const std::optional<SpeechVoice>& fallback = defaultVoice();
    return fallback ? fallback->identifier : QString();
}

QList<SpeechVoice> SpeechManager::speechVoices() const {
    return m_synthesizer->speechVoices();
}

void SpeechManager::speak(const QString& text) {
    speakWith(text, std::nullopt);
}

void SpeechManager::speak(const QString& text, const QString& voiceIdentifier) {
    speakWith(text, voiceIdentifier);
}

void SpeechManager::speakWith(const QString& text, const std::optional<QString>& voiceIdentifier) {
    // The earlier utterance is not stopped: callers only speak while idle.
    m_utterance = SpeechUtterance{text, std::nullopt, 0.5f, 1.0f};
    // A given identifier wins even when it is empty; only the one-argument speak consults
    // currentVoiceID.
    const QString identifier = voiceIdentifier ? *voiceIdentifier : currentVoiceID();
    m_utterance->voice = m_synthesizer->voiceWithIdentifier(identifier);
    m_utterance->rate = float(selectedVoiceSpeed());
    m_utterance->pitchMultiplier = float(selectedVoicePitch());

    // The session is set up before every utterance; setActive runs only if setCategory succeeded,
    // so the first error is the one reported.
    std::optional<AudioSessionError> error =
        m_audioSession.setCategory(AudioSession::Category::playback, AudioSession::CategoryOption::mixWithOthers);
    if (!error)
        error = m_audioSession.setActive(true);
    // On this path m_utterance still holds the built utterance, although nothing was handed to the
    // synthesizer.
    if (error) {
        Console::print(error->localizedDescription);
        return;
    }
    m_synthesizer->speak(*m_utterance);
}

void SpeechManager::stop() {
    m_synthesizer->stopSpeaking();
    // Clearing the utterance makes utterance() report nothing after a stop.
    m_utterance.reset();
}

void SpeechManager::setSpeaking(bool speaking) {
    // Emits only on a real change, so a repeated start or end signal publishes nothing.
    if (m_isSpeaking == speaking)
        return;
    m_isSpeaking = speaking;
    Q_EMIT isSpeakingChanged();
}

void SpeechManager::speechEnded() {
    setSpeaking(false);
    // Lets other audio resume; a failure here changes nothing for the user.
    (void)m_audioSession.setActive(false, AudioSession::SetActiveOption::notifyOthersOnDeactivation);
}
