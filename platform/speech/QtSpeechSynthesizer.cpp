/*
 * Speaks through an engine built by a module loaded once per process, unless a factory set for the
 * process makes the synthesizer instead. Voices are looked up per language, so only the engine
 * locales needed are listed; speechVoices lists and caches them all. Start, finish and cancel come
 * from engine state moves alone, told apart by m_speaking and m_stopRequested.
 */
#include "QtSpeechSynthesizer.h"

#include "Modules.h"
#include "SpeechMapping.h"

namespace {

SpeechSynthesizer::Factory& systemFactory() {
    static SpeechSynthesizer::Factory factory;
    return factory;
}

struct SpeechModule {
    MakeSpeechEngineFunction makeEngine = nullptr;
    PreferredSpeechEngineFunction preferredEngine = nullptr;
};

// Loaded once, by the first synthesizer; without it there is nothing to speak with, which the
// voices screen shows as an engine without voices.
const SpeechModule& speechModule() {
    static const SpeechModule module = [] {
        const QString file = QStringLiteral(PENMORIA_SPEECH_MODULE_FILE);
        const char* failure = "The speech engine could not be loaded, so there is nothing to speak with";
        const auto make = Modules::resolveOrWarn<MakeSpeechEngineFunction>(file, makeSpeechEngineSymbol, failure);
        const auto preferred =
            make ? Modules::resolveOrWarn<PreferredSpeechEngineFunction>(file, preferredSpeechEngineSymbol, failure)
                 : nullptr;
        // Both functions or neither: a module with only one counts as missing, so callers test
        // just the pointer they use.
        return make && preferred ? SpeechModule{make, preferred} : SpeechModule{};
    }();
    return module;
}

} // namespace

void SpeechSynthesizer::setSystemFactory(Factory factory) {
    // Only synthesizers made afterwards use it; an empty factory sends makeSystem back to
    // QtSpeechSynthesizer.
    systemFactory() = std::move(factory);
}

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::makeSystem(QObject* parent) {
    if (systemFactory())
        return systemFactory()(parent);
    return std::make_unique<QtSpeechSynthesizer>(QtSpeechSynthesizer::preferredEngine(), parent);
}

QString QtSpeechSynthesizer::preferredEngine() {
    static const QString engine = [] {
        QString name;
        if (const SpeechModule& module = speechModule(); module.preferredEngine)
            module.preferredEngine(name);
        return name;
    }();
    return engine;
}

QtSpeechSynthesizer::QtSpeechSynthesizer(const QString& engine, QObject* parent)
    : SpeechSynthesizer(parent), m_engineName(engine) {
    if (const SpeechModule& module = speechModule(); module.makeEngine) {
        // Errors go straight out as a signal; states go through onStateChanged, which turns them
        // into start, finish and cancel.
        SpeechEngine::Callbacks callbacks{
            [this](SpeechEngine::State state) { onStateChanged(state); },
            [this](const QString& description) { Q_EMIT engineError(description); },
        };
        m_engine.reset(module.makeEngine(engine, this, std::move(callbacks)));
    }
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() = default;

QString QtSpeechSynthesizer::engine() const {
    return m_engineName;
}

bool QtSpeechSynthesizer::isAvailable() const {
    return m_engine && m_engine->isAvailable();
}

QList<SpeechVoice> QtSpeechSynthesizer::speechVoices() const {
    // Filled on the first call and never refreshed; with no engine, the cached list is empty.
    if (!m_allVoices)
        m_allVoices = m_engine ? m_engine->voicesIn(m_engine->availableLocales()) : QList<SpeechVoice>();
    return *m_allVoices;
}

std::optional<SpeechVoice> QtSpeechSynthesizer::voiceWithIdentifier(const QString& identifier) const {
    // "engine:language:name"; the name may itself hold colons.
    const qsizetype engineEnd = identifier.indexOf(QLatin1Char(':'));
    const qsizetype languageEnd = identifier.indexOf(QLatin1Char(':'), engineEnd + 1);
    if (!m_engine || engineEnd < 0 || languageEnd < 0 || QStringView(identifier).left(engineEnd) != m_engineName)
        return std::nullopt;
    const QString language = identifier.mid(engineEnd + 1, languageEnd - engineEnd - 1);
    QList<QLocale> locales;
    for (const QLocale& locale : m_engine->availableLocales()) {
        // Only locales with exactly that BCP 47 name are listed, so the engine switches to few
        // locales.
        if (locale.bcp47Name() == language)
            locales.append(locale);
    }
    return SpeechVoices::withIdentifier(m_engine->voicesIn(locales), identifier);
}

std::optional<SpeechVoice> QtSpeechSynthesizer::voiceForLanguage(const QString& localeIdentifier) const {
    if (!m_engine)
        return std::nullopt;
    const QString language = SpeechVoices::primaryLanguage(localeIdentifier);
    QList<QLocale> locales;
    for (const QLocale& locale : m_engine->availableLocales()) {
        // Locales are kept by primary language, so "en-GB" also lists the engine's other English
        // locales for forLanguage to choose among.
        if (SpeechVoices::primaryLanguage(locale.bcp47Name()) == language)
            locales.append(locale);
    }
    return SpeechVoices::forLanguage(m_engine->voicesIn(locales), localeIdentifier);
}

void QtSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    if (!m_engine)
        return;
    QString voice;
    if (utterance.voice) {
        voice = utterance.voice->identifier;
        // Listing the voice's language here lets say use this voice instead of the engine's
        // default voice.
        if (!m_engine->hasListed(voice))
            (void)voiceWithIdentifier(voice);
    }
    // Cleared for each utterance, so a stop asked for earlier cannot turn this one's end into a
    // cancel.
    m_stopRequested = false;
    m_engine->say(utterance.speechString, voice, SpeechMapping::engineRate(utterance.rate),
                  SpeechMapping::enginePitch(utterance.pitchMultiplier));
}

void QtSpeechSynthesizer::stopSpeaking() {
    if (!m_engine)
        return;
    // Marked only while speaking; a stop while idle reports nothing.
    if (m_speaking)
        m_stopRequested = true;
    m_engine->stop();
}

void QtSpeechSynthesizer::onStateChanged(SpeechEngine::State state) {
    switch (state) {
    case SpeechEngine::State::Speaking:
        // Repeated Speaking states give one didStart.
        if (!m_speaking) {
            m_speaking = true;
            Q_EMIT didStart();
        }
        break;
    case SpeechEngine::State::Ready:
    case SpeechEngine::State::Error:
        if (m_speaking) {
            m_speaking = false;
            // An end is reported only after a start; an engine error always counts as a cancel.
            const bool cancelled = m_stopRequested || state == SpeechEngine::State::Error;
            m_stopRequested = false;
            if (cancelled)
                Q_EMIT didCancel();
            else
                Q_EMIT didFinish();
        }
        break;
    // Pausing neither ends the utterance nor clears m_speaking.
    case SpeechEngine::State::Paused:
        break;
    }
}
