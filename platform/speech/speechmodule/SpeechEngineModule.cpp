/*
 * Wraps QTextToSpeech behind the program's SpeechEngine interface and exports two C functions: one
 * builds the wrapper, the other picks an engine name. The wrapper caches the voices it has listed
 * for each locale. It also maps each stable identifier to its QVoice, so say() can select a voice
 * by identifier alone. voicesIn() must therefore have listed a voice before say() can use it;
 * otherwise the voice captured at construction speaks. State changes and errors are passed on to
 * the callbacks.
 */
#include "SpeechEngineModule.h"

#include <QHash>
#include <QSet>
#include <QTextToSpeech>
#include <QVoice>

namespace {

// A state outside the four handled cases maps to Error.
SpeechEngine::State engineState(QTextToSpeech::State state) {
    switch (state) {
    case QTextToSpeech::Ready: return SpeechEngine::State::Ready;
    case QTextToSpeech::Speaking: return SpeechEngine::State::Speaking;
    case QTextToSpeech::Paused: return SpeechEngine::State::Paused;
    case QTextToSpeech::Error: return SpeechEngine::State::Error;
    }
    return SpeechEngine::State::Error;
}

class QtSpeechEngine final : public SpeechEngine {
public:
    QtSpeechEngine(const QString& engine, QObject* owner, Callbacks callbacks)
        : m_tts(new QTextToSpeech(engine, owner)), m_engine(engine), m_callbacks(std::move(callbacks)) {
        // Captured once, before any locale switching, so an identifier that was never listed falls
        // back to the engine's initial voice.
        m_defaultVoice = m_tts->voice();
        // The connections use m_tts as their context object, so they go away when m_tts is
        // deleted.
        QObject::connect(m_tts, &QTextToSpeech::stateChanged, m_tts,
                         [this](QTextToSpeech::State state) { m_callbacks.stateChanged(engineState(state)); });
        QObject::connect(m_tts, &QTextToSpeech::errorOccurred, m_tts,
                         [this](QTextToSpeech::ErrorReason, const QString& description) { m_callbacks.error(description); });
    }

    ~QtSpeechEngine() override {
        // Whatever the engine reports while it goes must not reach the callbacks' owner.
        QObject::disconnect(m_tts, nullptr, nullptr, nullptr);
        delete m_tts;
    }

    bool isAvailable() const override { return m_tts->errorReason() != QTextToSpeech::ErrorReason::Initialization; }

    QList<QLocale> availableLocales() const override { return m_tts->availableLocales(); }

    QList<SpeechVoice> voicesIn(const QList<QLocale>& locales) override {
        QList<SpeechVoice> result;
        QSet<QString> seen;
        const QLocale current = m_tts->locale();
        const QVoice currentVoice = m_tts->voice();
        bool switched = false;
        for (const QLocale& locale : locales) {
            // Listing voices needs the engine switched to that locale; each locale is listed at
            // most once per wrapper, and later calls read the cache.
            if (!m_localeVoices.contains(locale)) {
                m_tts->setLocale(locale);
                switched = true;
                QList<SpeechVoice> listed;
                for (const QVoice& voice : m_tts->availableVoices()) {
                    const QString language = voice.locale().bcp47Name();
                    // Example: engine "speechd", locale "en-US" and voice "female1" give the
                    // identifier "speechd:en-US:female1".
                    const QString identifier = m_engine % QLatin1Char(':') % language % QLatin1Char(':') % voice.name();
                    // The first QVoice seen under an identifier is kept; a later locale listing
                    // the same identifier does not replace it.
                    if (!m_listedVoices.contains(identifier))
                        m_listedVoices.insert(identifier, voice);
                    listed.append(SpeechVoice{identifier, voice.name(), language});
                }
                m_localeVoices.insert(locale, listed);
            }
            // seen drops voices already returned for an earlier locale in the list, so the result
            // keeps first occurrences in order.
            for (const SpeechVoice& voice : m_localeVoices.value(locale)) {
                if (!seen.contains(voice.identifier)) {
                    seen.insert(voice.identifier);
                    result.append(voice);
                }
            }
        }
        // The engine is restored only if this call switched its locale. setLocale can change the
        // current voice, so the earlier voice is set again when it was a real one.
        if (switched) {
            m_tts->setLocale(current);
            if (currentVoice != QVoice())
                m_tts->setVoice(currentVoice);
        }
        return result;
    }

    bool hasListed(const QString& voiceIdentifier) const override { return m_listedVoices.contains(voiceIdentifier); }

    void say(const QString& text, const QString& voiceIdentifier, double rate, double pitch) override {
        // An unknown or empty identifier takes m_defaultVoice; if that is a default-constructed
        // QVoice, the engine's current voice is left as it is.
        const QVoice voice = m_listedVoices.value(voiceIdentifier, m_defaultVoice);
        if (voice != QVoice())
            m_tts->setVoice(voice);
        m_tts->setRate(rate);
        m_tts->setPitch(pitch);
        m_tts->say(text);
    }

    void stop() override { m_tts->stop(QTextToSpeech::BoundaryHint::Immediate); }

private:
    QTextToSpeech* m_tts;
    QString m_engine;
    Callbacks m_callbacks;
    QVoice m_defaultVoice;
    QHash<QLocale, QList<SpeechVoice>> m_localeVoices;
    QHash<QString, QVoice> m_listedVoices;
};

} // namespace

extern "C" Q_DECL_EXPORT SpeechEngine* penmoria_make_speech_engine(const QString& engine, QObject* owner,
                                                                  SpeechEngine::Callbacks callbacks) {
    return new QtSpeechEngine(engine, owner, std::move(callbacks));
}

// Prefers speechd only if a probe instance is not in the error state and reports at least one
// locale. Otherwise it takes flite if present, else the first engine listed, or an empty string
// when no engine exists.
extern "C" Q_DECL_EXPORT void penmoria_preferred_speech_engine(QString& engine) {
    const QStringList engines = QTextToSpeech::availableEngines();
    const QString speechd = QStringLiteral("speechd");
    if (engines.contains(speechd)) {
        QTextToSpeech probe(speechd);
        if (probe.state() != QTextToSpeech::Error && !probe.availableLocales().isEmpty()) {
            engine = speechd;
            return;
        }
    }
    const QString flite = QStringLiteral("flite");
    engine = engines.contains(flite) ? flite : engines.value(0);
}

// Checked at build time against the types the program calls through.
static_assert(std::is_same_v<decltype(&penmoria_make_speech_engine), MakeSpeechEngineFunction>);
static_assert(std::is_same_v<decltype(&penmoria_preferred_speech_engine), PreferredSpeechEngineFunction>);
