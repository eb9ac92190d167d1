#include "QtSpeechSynthesizer.h"

#include "SpeechMapping.h"

#include <QLocale>

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::makeSystem(QObject* parent) {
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

void QtSpeechSynthesizer::loadVoices() const {
    if (m_voicesLoaded)
        return;
    m_voicesLoaded = true;
    const QLocale current = m_tts->locale();
    const QVoice currentVoice = m_tts->voice();
    for (const QLocale& locale : m_tts->availableLocales()) {
        m_tts->setLocale(locale);
        for (const QVoice& voice : m_tts->availableVoices()) {
            const QString language = voice.locale().bcp47Name();
            const QString identifier = m_engine % QLatin1Char(':') % language % QLatin1Char(':') % voice.name();
            if (m_engineVoices.contains(identifier))
                continue;
            m_engineVoices.insert(identifier, voice);
            m_voices.append(SpeechVoice{identifier, voice.name(), language});
        }
    }
    m_tts->setLocale(current);
    if (currentVoice != QVoice())
        m_tts->setVoice(currentVoice);
}

QList<SpeechVoice> QtSpeechSynthesizer::speechVoices() const {
    loadVoices();
    return m_voices;
}

void QtSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    loadVoices();
    QVoice voice = m_defaultVoice;
    if (utterance.voice) {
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
