#pragma once

#include "SpeechVoice.h"
#include "VoiceSections.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class SpeechManager;

// The voice picker's state: the installed voices in language sections, the search, the chosen
// voice, the preview and the speed and pitch settings. Listing the voices can take the speech
// engine seconds, so it runs on a thread of its own while the screen shows a progress indicator.
// Speech stops when a voice is chosen and when the picker goes away.
//   sections: [{id, title, voices: [{identifier, name, language}]}], only those with voices that
//             pass the search, in title order.
//   rows:     the same as one list for the screen: {kind: "header", id, title} before each
//             section's {kind: "voice", identifier, name, language}.
class VoicesVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY sectionsChanged)
    Q_PROPERTY(bool hasNoSearchResults READ hasNoSearchResults NOTIFY sectionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int voiceCount READ voiceCount NOTIFY sectionsChanged)
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(QString currentVoiceID READ currentVoiceID NOTIFY currentVoiceIDChanged)
    Q_PROPERTY(double selectedVoiceSpeed READ selectedVoiceSpeed WRITE setSelectedVoiceSpeed NOTIFY selectedVoiceSpeedChanged)
    Q_PROPERTY(double selectedVoicePitch READ selectedVoicePitch WRITE setSelectedVoicePitch NOTIFY selectedVoicePitchChanged)
    Q_PROPERTY(QStringList speedLabels READ speedLabels CONSTANT)
    Q_PROPERTY(QStringList pitchLabels READ pitchLabels CONSTANT)
    // The option whose value equals the stored one, or -1.
    Q_PROPERTY(int speedIndex READ speedIndex NOTIFY selectedVoiceSpeedChanged)
    Q_PROPERTY(int pitchIndex READ pitchIndex NOTIFY selectedVoicePitchChanged)
public:
    static inline const QString previewText =
        QStringLiteral("Hi there! This is how I sound when reading your text out loud.");

    explicit VoicesVM(QObject* parent = nullptr);
    ~VoicesVM() override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QVariantList sections() const;
    QVariantList rows() const;
    // The position of the voice's row in rows, or -1.
    Q_INVOKABLE int rowOfVoice(const QString& identifier) const;
    // A search is typed and no voice of any section passes it.
    bool hasNoSearchResults() const;
    bool isLoading() const { return m_loadGeneration != m_finishedGeneration; }
    int voiceCount() const;
    const QList<VoiceSection>& voiceSections() const { return m_sections; }

    bool isSpeaking() const;
    // The chosen voice, else the installed voice of the user's locale, else "".
    QString currentVoiceID() const;
    double selectedVoiceSpeed() const;
    void setSelectedVoiceSpeed(double speed);
    double selectedVoicePitch() const;
    void setSelectedVoicePitch(double pitch);
    struct Option {
        QString label;
        double value;
    };
    // "Slow" 0.3, "Default" 0.5, "Fast" 0.6; "Low" 0.3, "Default" 1.0, "High" 1.5.
    static const QList<Option>& speedOptions();
    static const QList<Option>& pitchOptions();
    QStringList speedLabels() const;
    QStringList pitchLabels() const;
    int speedIndex() const;
    int pitchIndex() const;
    Q_INVOKABLE void chooseSpeed(int index);
    Q_INVOKABLE void choosePitch(int index);

    // The screen's appearance: lists the voices when none are loaded yet.
    Q_INVOKABLE void loadVoicesIfNeeded();
    // "Sync Voices": the selection haptic, then the voices listed again.
    Q_INVOKABLE void reloadVoices();
    // A row's click: the selection haptic, the preview stopped, the voice stored.
    Q_INVOKABLE void selectVoice(const QString& identifier);
    // "Preview Voice" / "Stop Preview".
    Q_INVOKABLE void togglePreview();
    Q_INVOKABLE void stop();
    // "Download More": the selection haptic; the screen then scrolls to the instructions.
    Q_INVOKABLE void showDownloadInstructions();

    // Lists the voices now, on this thread (what the loading thread runs).
    static QList<SpeechVoice> listInstalledVoices();

Q_SIGNALS:
    void searchTextChanged();
    void sectionsChanged();
    void isLoadingChanged();
    void isSpeakingChanged();
    void currentVoiceIDChanged();
    void selectedVoiceSpeedChanged();
    void selectedVoicePitchChanged();
    void scrollToInstructionsRequested();

private:
    void startLoading();
    void setVoices(const QList<SpeechVoice>& voices);
    SpeechManager& speech();

    QString m_searchText;
    QList<SpeechVoice> m_voices;
    QList<VoiceSection> m_sections;
    QString m_localeVoiceID;
    int m_loadGeneration = 0;
    int m_finishedGeneration = 0;
    // Made at the first preview: starting the engine is not free.
    std::unique_ptr<SpeechManager> m_speech;
};
