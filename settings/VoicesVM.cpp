/*
 * Backs the voice picker. Voices are listed on a worker thread, kept both as a flat list and as
 * sections, and given to QML as maps filtered by the search text. Speed, pitch and the chosen
 * voice live in UserDefaults, and its change signal is turned into this object's notifications. A
 * generation counter ties each thread's result to its request, so only the newest listing updates
 * the list and ends isLoading. The speech manager is made on first use.
 */
#include "VoicesVM.h"

#include "Haptics.h"
#include "SpeechManager.h"
#include "SpeechSynthesizer.h"
#include "UserDefaults.h"

#include <QLocale>
#include <QThread>
#include <QVariantMap>

namespace {

QStringList labels(const QList<VoicesVM::Option>& options) {
    QStringList list;
    for (const VoicesVM::Option& option : options)
        list.append(option.label);
    return list;
}

int indexOf(const QList<VoicesVM::Option>& options, double value) {
    for (qsizetype i = 0; i < options.size(); ++i) {
        // A stored value that equals no option, such as 0.45 written through
        // setSelectedVoiceSpeed, gives -1.
        if (qFuzzyCompare(options.at(i).value, value))
            return int(i);
    }
    return -1;
}

} // namespace

VoicesVM::VoicesVM(QObject* parent) : QObject(parent) {
    // The setters do not emit anything themselves. Any write to these keys, from here or
    // elsewhere, comes back through this signal.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == SpeechManager::selectedVoiceIDKey)
            Q_EMIT currentVoiceIDChanged();
        else if (key == SpeechManager::selectedVoiceSpeedKey)
            Q_EMIT selectedVoiceSpeedChanged();
        else if (key == SpeechManager::selectedVoicePitchKey)
            Q_EMIT selectedVoicePitchChanged();
    });
}

VoicesVM::~VoicesVM() {
    // A preview still speaking is stopped before the manager is destroyed with this object.
    stop();
}

QList<SpeechVoice> VoicesVM::listInstalledVoices() {
    // A fresh synthesizer is made for each listing on the calling thread, which is the loading
    // thread, and it is destroyed on return.
    const std::unique_ptr<SpeechSynthesizer> synthesizer = SpeechSynthesizer::makeSystem();
    return synthesizer->speechVoices();
}

void VoicesVM::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    // Searching changes sections, rows and hasNoSearchResults, and all three notify on
    // sectionsChanged.
    Q_EMIT searchTextChanged();
    Q_EMIT sectionsChanged();
}

QVariantList VoicesVM::sections() const {
    QVariantList result;
    for (const VoiceSection& section : m_sections) {
        QVariantList voices;
        for (const SpeechVoice& voice : section.voices) {
            if (!VoiceSections::matches(voice, m_searchText))
                continue;
            voices.append(QVariantMap{{QStringLiteral("identifier"), voice.identifier},
                                      {QStringLiteral("name"), voice.name},
                                      {QStringLiteral("language"), voice.language}});
        }
        // A section whose voices all fail the search is dropped instead of being shown with no
        // rows.
        if (voices.isEmpty())
            continue;
        result.append(QVariantMap{{QStringLiteral("id"), section.id},
                                  {QStringLiteral("title"), section.title},
                                  {QStringLiteral("voices"), voices}});
    }
    return result;
}

QVariantList VoicesVM::rows() const {
    QVariantList rows;
    // Built from sections(), so the filtering is the same. Sections with 2 and 1 voices give 5
    // rows: header, voice, voice, header, voice.
    for (const QVariant& entry : sections()) {
        const QVariantMap section = entry.toMap();
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("header")},
                                {QStringLiteral("id"), section.value(QStringLiteral("id"))},
                                {QStringLiteral("title"), section.value(QStringLiteral("title"))}});
        for (const QVariant& voice : section.value(QStringLiteral("voices")).toList()) {
            QVariantMap row = voice.toMap();
            row.insert(QStringLiteral("kind"), QStringLiteral("voice"));
            rows.append(row);
        }
    }
    return rows;
}

// The position counts header rows and only voices that pass the search, so a filtered-out voice
// gives -1.
int VoicesVM::rowOfVoice(const QString& identifier) const {
    if (identifier.isEmpty())
        return -1;
    const QVariantList all = rows();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QVariantMap row = all.at(i).toMap();
        if (row.value(QStringLiteral("kind")) == QLatin1String("voice") &&
            row.value(QStringLiteral("identifier")).toString() == identifier)
            return int(i);
    }
    return -1;
}

bool VoicesVM::hasNoSearchResults() const {
    // With no search there is always something to show. With a search and no voices loaded yet,
    // the answer is true.
    if (m_searchText.isEmpty())
        return false;
    for (const SpeechVoice& voice : m_voices) {
        if (VoiceSections::matches(voice, m_searchText))
            return false;
    }
    return true;
}

int VoicesVM::voiceCount() const {
    return int(m_voices.size());
}

bool VoicesVM::isSpeaking() const {
    // Before any preview there is no manager, and asking does not create one.
    return m_speech && m_speech->isSpeaking();
}

QString VoicesVM::currentVoiceID() const {
    const QString selected = UserDefaults::standard().stringValue(SpeechManager::selectedVoiceIDKey, QString());
    // An empty stored id falls back to the locale voice worked out in setVoices.
    return selected.isEmpty() ? m_localeVoiceID : selected;
}

double VoicesVM::selectedVoiceSpeed() const {
    // The defaults 0.5 and 1.0 equal the "Default" options, so untouched settings give index 1.
    return UserDefaults::standard().doubleValue(SpeechManager::selectedVoiceSpeedKey, 0.5);
}

void VoicesVM::setSelectedVoiceSpeed(double speed) {
    UserDefaults::standard().setValue(SpeechManager::selectedVoiceSpeedKey, speed);
}

double VoicesVM::selectedVoicePitch() const {
    return UserDefaults::standard().doubleValue(SpeechManager::selectedVoicePitchKey, 1.0);
}

void VoicesVM::setSelectedVoicePitch(double pitch) {
    UserDefaults::standard().setValue(SpeechManager::selectedVoicePitchKey, pitch);
}

const QList<VoicesVM::Option>& VoicesVM::speedOptions() {
    static const QList<Option> options{
        {QStringLiteral("Slow"), 0.3}, {QStringLiteral("Default"), 0.5}, {QStringLiteral("Fast"), 0.6}};
    return options;
}

const QList<VoicesVM::Option>& VoicesVM::pitchOptions() {
    static const QList<Option> options{
        {QStringLiteral("Low"), 0.3}, {QStringLiteral("Default"), 1.0}, {QStringLiteral("High"), 1.5}};
    return options;
}

QStringList VoicesVM::speedLabels() const {
    return labels(speedOptions());
}

QStringList VoicesVM::pitchLabels() const {
    return labels(pitchOptions());
}

int VoicesVM::speedIndex() const {
    return indexOf(speedOptions(), selectedVoiceSpeed());
}

int VoicesVM::pitchIndex() const {
    return indexOf(pitchOptions(), selectedVoicePitch());
}

void VoicesVM::chooseSpeed(int index) {
    // An index out of range, such as -1, stores nothing.
    if (index >= 0 && index < speedOptions().size())
        setSelectedVoiceSpeed(speedOptions().at(index).value);
}

void VoicesVM::choosePitch(int index) {
    if (index >= 0 && index < pitchOptions().size())
        setSelectedVoicePitch(pitchOptions().at(index).value);
}

void VoicesVM::loadVoicesIfNeeded() {
    // A listing that found no voices leaves m_sections empty, so each appearance of the screen
    // lists again.
    if (m_sections.isEmpty() && !isLoading())
        startLoading();
}

void VoicesVM::reloadVoices() {
    selectionHapticIfEnabled();
    startLoading();
}

void VoicesVM::startLoading() {
    const bool wasLoading = isLoading();
    // isLoading is m_loadGeneration != m_finishedGeneration. Load 1 gives 1 vs 0, and a reload
    // gives 2 vs 0. When thread 1 ends, 1 ≠ 2, so it is ignored and loading goes on. When thread 2
    // ends, finished becomes 2 and loading stops.
    const int generation = ++m_loadGeneration;
    // Shared so the result outlives both the thread's lambda and the finished handler, whichever
    // ends last.
    auto result = std::make_shared<QList<SpeechVoice>>();
    // listInstalledVoices is static, so the thread writes only into result and never into this
    // object.
    QThread* thread = QThread::create([result] { *result = listInstalledVoices(); });
    // Only the newest listing counts; the thread goes once it has ended, whether or not anyone
    // still waits for it.
    connect(thread, &QThread::finished, this, [this, generation, result] {
        if (generation != m_loadGeneration)
            return;
        m_finishedGeneration = generation;
        setVoices(*result);
        // Only a handler whose generation matches reaches this line, so isLoading has just turned
        // false.
        Q_EMIT isLoadingChanged();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    // A load already running keeps isLoading true, so there is nothing to announce.
    if (!wasLoading)
        Q_EMIT isLoadingChanged();
}

void VoicesVM::setVoices(const QList<SpeechVoice>& voices) {
    m_voices = voices;
    m_sections = VoiceSections::makeSections(voices);
    // The locale voice is worked out again from each listing, and currentVoiceID may change with
    // it even when no choice is stored.
    const std::optional<SpeechVoice> localeVoice = SpeechVoices::forLanguage(voices, QLocale().name());
    m_localeVoiceID = localeVoice ? localeVoice->identifier : QString();
    Q_EMIT sectionsChanged();
    Q_EMIT currentVoiceIDChanged();
}

SpeechManager& VoicesVM::speech() {
    if (!m_speech) {
        m_speech = std::make_unique<SpeechManager>();
        // Connected once, when the manager is made, so isSpeaking notifies from the first preview
        // on.
        connect(m_speech.get(), &SpeechManager::isSpeakingChanged, this, &VoicesVM::isSpeakingChanged);
    }
    return *m_speech;
}

void VoicesVM::selectVoice(const QString& identifier) {
    selectionHapticIfEnabled();
    // Stopped before the new id is stored, so the old voice does not go on speaking. The store
    // then emits currentVoiceIDChanged through UserDefaults.
    stop();
    UserDefaults::standard().setValue(SpeechManager::selectedVoiceIDKey, identifier);
}

void VoicesVM::togglePreview() {
    if (isSpeaking()) {
        stop();
        return;
    }
    // The id may be empty when nothing is chosen and no voice matches the locale. It is passed as
    // it is.
    speech().speak(previewText, currentVoiceID());
}

void VoicesVM::stop() {
    // Without a manager there is nothing to stop, and none is made.
    if (m_speech)
        m_speech->stop();
}

void VoicesVM::showDownloadInstructions() {
    selectionHapticIfEnabled();
    Q_EMIT scrollToInstructionsRequested();
}
