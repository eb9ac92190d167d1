#pragma once

#include "AudioSession.h"
#include "SpeechSynthesizer.h"
#include "SpeechUtterance.h"
#include "SpeechVoice.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// Reads a text aloud with the user's voice, speed and pitch. Each screen that speaks owns one; the
// instances share nothing but the three settings, which are read from the store at every use, so a
// choice made in the voice picker applies to the next speak of any instance.
class SpeechManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(QString currentVoiceID READ currentVoiceID NOTIFY currentVoiceIDChanged)
    Q_PROPERTY(QString selectedVoiceID READ selectedVoiceID WRITE setSelectedVoiceID NOTIFY currentVoiceIDChanged)
    Q_PROPERTY(double selectedVoiceSpeed READ selectedVoiceSpeed WRITE setSelectedVoiceSpeed NOTIFY
                   selectedVoiceSpeedChanged)
    Q_PROPERTY(double selectedVoicePitch READ selectedVoicePitch WRITE setSelectedVoicePitch NOTIFY
                   selectedVoicePitchChanged)
public:
    static inline const QString selectedVoiceIDKey = QStringLiteral("selectedVoiceID");
    static inline const QString selectedVoiceSpeedKey = QStringLiteral("selectedVoiceSpeed");
    static inline const QString selectedVoicePitchKey = QStringLiteral("selectedVoicePitch");

    // The desktop synthesizer and the shared audio session.
    explicit SpeechManager(QObject* parent = nullptr);
    SpeechManager(std::unique_ptr<SpeechSynthesizer> synthesizer, AudioSession& audioSession,
                  QObject* parent = nullptr);
    ~SpeechManager() override;

    bool isSpeaking() const { return m_isSpeaking; }

    QString selectedVoiceID() const;
    void setSelectedVoiceID(const QString& identifier);
    double selectedVoiceSpeed() const;
    void setSelectedVoiceSpeed(double speed);
    double selectedVoicePitch() const;
    void setSelectedVoicePitch(double pitch);

    // The chosen voice, else the locale's default voice, else "".
    QString currentVoiceID() const;

    // Speaks with the voice of currentVoiceID.
    Q_INVOKABLE void speak(const QString& text);
    // Speaks with the given voice; an identifier that names no installed voice (the empty one
    // included) leaves the synthesizer's default voice.
    Q_INVOKABLE void speak(const QString& text, const QString& voiceIdentifier);
    Q_INVOKABLE void stop();

    // The installed voices, for the voice picker.
    QList<SpeechVoice> speechVoices() const;

    const std::optional<SpeechUtterance>& utterance() const { return m_utterance; }
    // The voice of the locale current at construction; looked up at first use, since a lookup asks
    // the engine.
    const std::optional<SpeechVoice>& defaultVoice() const;
    SpeechSynthesizer& synthesizer() const { return *m_synthesizer; }

Q_SIGNALS:
    void isSpeakingChanged();
    void currentVoiceIDChanged();
    void selectedVoiceSpeedChanged();
    void selectedVoicePitchChanged();

private:
    void speakWith(const QString& text, const std::optional<QString>& voiceIdentifier);
    void setSpeaking(bool speaking);
    void speechEnded();

    std::unique_ptr<SpeechSynthesizer> m_synthesizer;
    AudioSession& m_audioSession;
    std::optional<SpeechUtterance> m_utterance;
    QString m_localeIdentifier;
    mutable std::optional<SpeechVoice> m_defaultVoice;
    mutable bool m_defaultVoiceResolved = false;
    bool m_isSpeaking = false;
};
