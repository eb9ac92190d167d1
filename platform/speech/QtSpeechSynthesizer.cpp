#include "QtSpeechSynthesizer.h"

#include "SpeechMapping.h"

#include <QLocale>
#include <QSet>

namespace {
SpeechSynthesizer::Factory& systemFactory() {
    static SpeechSynthesizer::Factory factory;
    return factory;
}
} // namespace

void SpeechSynthesizer::setSystemFactory(Factory factory) {
    systemFactory() = std::move(factory);
}

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::makeSystem(QObject* parent) {
    if (systemFactory())
        return systemFactory()(parent);
    return std::make_unique<QtSpeechSynthesizer>(QtSpeechSynthesizer::preferredEngine(), parent);
}

QString QtSpeechSynthesizer::preferredEngine() {
    static const QString engine = [] {
        const QStringList engines = QTextToSpeech::availableEngines();
        const QString speechd = QStringLiteral("speechd");
        if (engines.contains(speechd)) {
            QTextToSpeech probe(speechd);
            if (probe.state() != QTextToSpeech::Error && !probe.availableLocales().isEmpty())
                return speechd;
        }
        const QString flite = QStringLiteral("flite");
        if (engines.contains(flite))
            return flite;
        return engines.value(0);
    }();
    return engine;
}

QtSpeechSynthesizer::QtSpeechSynthesizer(const QString& engine, QObject* parent)
    : SpeechSynthesizer(parent), m_tts(new QTextToSpeech(engine, this)), m_engine(engine) {
    m_defaultVoice = m_tts->voice();
    connect(m_tts, &QTextToSpeech::stateChanged, this, &QtSpeechSynthesizer::onStateChanged);
    connect(m_tts, &QTextToSpeech::errorOccurred, this,
            [this](QTextToSpeech::ErrorReason, const QString& description) { Q_EMIT engineError(description); });
}

QString QtSpeechSynthesizer::engine() const {
    return m_engine;
}

bool QtSpeechSynthesizer::isAvailable() const {
    return m_tts->errorReason() != QTextToSpeech::ErrorReason::Initialization;
}

QList<SpeechVoice> QtSpeechSynthesizer::voicesIn(const QList<QLocale>& locales) const {
    QList<SpeechVoice> result;
    QSet<QString> seen;
    const QLocale current = m_tts->locale();
    const QVoice currentVoice = m_tts->voice();
    bool switched = false;
    for (const QLocale& locale : locales) {
        if (!m_localeVoices.contains(locale)) {
            m_tts->setLocale(locale);
            switched = true;
            QList<SpeechVoice> listed;
            for (const QVoice& voice : m_tts->availableVoices()) {
                const QString language = voice.locale().bcp47Name();
                const QString identifier = m_engine % QLatin1Char(':') % language % QLatin1Char(':') % voice.name();
                if (!m_engineVoices.contains(identifier))
                    m_engineVoices.insert(identifier, voice);
                listed.append(SpeechVoice{identifier, voice.name(), language});
            }
            m_localeVoices.insert(locale, listed);
        }
        for (const SpeechVoice& voice : m_localeVoices.value(locale)) {
            if (!seen.contains(voice.identifier)) {
                seen.insert(voice.identifier);
                result.append(voice);
            }
        }
    }
    if (switched) {
        m_tts->setLocale(current);
        if (currentVoice != QVoice())
            m_tts->setVoice(currentVoice);
    }
    return result;
}

QList<SpeechVoice> QtSpeechSynthesizer::speechVoices() const {
    if (!m_allVoices)
        m_allVoices = voicesIn(m_tts->availableLocales());
    return *m_allVoices;
}

std::optional<SpeechVoice> QtSpeechSynthesizer::voiceWithIdentifier(const QString& identifier) const {
    // "engine:language:name"; the name may itself hold colons.
    const qsizetype engineEnd = identifier.indexOf(QLatin1Char(':'));
    const qsizetype languageEnd = identifier.indexOf(QLatin1Char(':'), engineEnd + 1);
    if (engineEnd < 0 || languageEnd < 0 || QStringView(identifier).left(engineEnd) != m_engine)
        return std::nullopt;
    const QString language = identifier.mid(engineEnd + 1, languageEnd - engineEnd - 1);
    QList<QLocale> locales;
    for (const QLocale& locale : m_tts->availableLocales()) {
        if (locale.bcp47Name() == language)
            locales.append(locale);
    }
    return SpeechVoices::withIdentifier(voicesIn(locales), identifier);
}

std::optional<SpeechVoice> QtSpeechSynthesizer::voiceForLanguage(const QString& localeIdentifier) const {
    const QString language = SpeechVoices::primaryLanguage(localeIdentifier);
    QList<QLocale> locales;
    for (const QLocale& locale : m_tts->availableLocales()) {
        if (SpeechVoices::primaryLanguage(locale.bcp47Name()) == language)
            locales.append(locale);
    }
    return SpeechVoices::forLanguage(voicesIn(locales), localeIdentifier);
}

void QtSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    QVoice voice = m_defaultVoice;
    if (utterance.voice) {
        if (!m_engineVoices.contains(utterance.voice->identifier))
            (void)voiceWithIdentifier(utterance.voice->identifier);
        const auto found = m_engineVoices.constFind(utterance.voice->identifier);
        if (found != m_engineVoices.cend())
            voice = *found;
    }
    if (voice != QVoice())
        m_tts->setVoice(voice);
    m_tts->setRate(SpeechMapping::engineRate(utterance.rate));
    m_tts->setPitch(SpeechMapping::enginePitch(utterance.pitchMultiplier));
    m_stopRequested = false;
    m_tts->say(utterance.speechString);
}

void QtSpeechSynthesizer::stopSpeaking() {
    if (m_speaking)
        m_stopRequested = true;
    m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
}

void QtSpeechSynthesizer::onStateChanged(QTextToSpeech::State state) {
    switch (state) {
    case QTextToSpeech::Speaking:
        if (!m_speaking) {
            m_speaking = true;
            Q_EMIT didStart();
        }
        break;
    case QTextToSpeech::Ready:
    case QTextToSpeech::Error:
        if (m_speaking) {
            m_speaking = false;
            const bool cancelled = m_stopRequested || state == QTextToSpeech::Error;
            m_stopRequested = false;
            if (cancelled)
                Q_EMIT didCancel();
            else
                Q_EMIT didFinish();
        }
        break;
    case QTextToSpeech::Paused:
        break;
    }
}
