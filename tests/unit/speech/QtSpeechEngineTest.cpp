/*
 * Runs QtSpeechSynthesizer against a fake QTextToSpeech engine that is linked in as a static
 * plugin. The engine records every locale it is switched to and the voice current at each say. The
 * tests check three things: a speak switches only to locales of the wanted language; a single
 * voice lookup visits at most two locales yet agrees with the full listing; and the full listing
 * is walked once and then reused by later speaks. FakeEngine::last points to the newest engine, so
 * each test inspects the one the synthesizer created.
 */
#include "QtSpeechSynthesizer.h"
#include "SpeechManager.h"
#include "TempDir.h"

#include <QLocale>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QtPlugin>
#include <gtest/gtest.h>

namespace {

// An engine with voices in several locales that, like speech-dispatcher, lists voices only for its
// current locale, and records every locale it is switched to.
class FakeEngine : public QTextToSpeechEngine {
public:
    // Registers six locales holding eight voices in all; each voice keeps the locale it was added
    // under, and availableVoices and setLocale compare against that locale.
    explicit FakeEngine(QObject* parent) : QTextToSpeechEngine(parent) {
        const auto add = [this](const char* locale, std::initializer_list<const char*> names) {
            const QLocale l(QString::fromLatin1(locale));
            m_locales.append(l);
            for (const char* name : names)
                m_voices.append(createVoice(QString::fromLatin1(name), l, QVoice::Unknown, QVoice::Other, {}));
        };
        add("de_DE", {"Anna", "Petra"});
        add("en_GB", {"Daniel"});
        add("en_US", {"Samantha", "Alex"});
        add("fr_FR", {"Thomas"});
        add("ja_JP", {"Kyoko"});
        add("pt_BR", {"Joana"});
        // Index 3 is the first en_US voice, so every engine starts in en_US, the locale that
        // visitedLocales leaves out.
        m_voice = m_voices.at(3); // Samantha
        // Each new engine becomes last, and the destructor clears it only when no newer engine has
        // taken its place.
        last = this;
    }
    ~FakeEngine() override {
        if (last == this)
            last = nullptr;
    }

    QList<QLocale> availableLocales() const override { return m_locales; }
    // Only voices of the current voice's locale are listed, so collecting every voice needs a
    // switch to each locale in turn.
    QList<QVoice> availableVoices() const override {
        QList<QVoice> result;
        for (const QVoice& voice : m_voices) {
            if (voice.locale() == m_voice.locale())
                result.append(voice);
        }
        return result;
    }
    // Every request is logged, even one for a locale with no voice; a match makes that locale's
    // first voice current.
    bool setLocale(const QLocale& locale) override {
        switchedTo.append(locale);
        for (const QVoice& voice : m_voices) {
            if (voice.locale() == locale) {
                m_voice = voice;
                return true;
            }
        }
        return false;
    }
    QLocale locale() const override { return m_voice.locale(); }
    bool setVoice(const QVoice& voice) override {
        if (!m_voices.contains(voice))
            return false;
        m_voice = voice;
        return true;
    }
    QVoice voice() const override { return m_voice; }

    // Records the voice current when speaking, which shows the voice the synthesizer actually
    // selected.
    void say(const QString&) override { spokenWith.append(m_voice.name()); }
    // The remaining controls do nothing; the tests look only at locale switches and at the voices
    // spoken with.
    void stop(QTextToSpeech::BoundaryHint) override {}
    void pause(QTextToSpeech::BoundaryHint) override {}
    void resume() override {}
    double rate() const override { return 0; }
    bool setRate(double) override { return true; }
    double pitch() const override { return 0; }
    bool setPitch(double) override { return true; }
    double volume() const override { return 1; }
    bool setVolume(double) override { return true; }
    QTextToSpeech::State state() const override { return QTextToSpeech::Ready; }
    QTextToSpeech::ErrorReason errorReason() const override { return QTextToSpeech::ErrorReason::NoError; }
    QString errorString() const override { return {}; }

    static inline FakeEngine* last = nullptr;
    QList<QLocale> switchedTo;
    QStringList spokenWith;

private:
    QList<QLocale> m_locales;
    QList<QVoice> m_voices;
    QVoice m_voice;
};

// The engine name given to QtSpeechSynthesizer; the voice identifiers in the tests begin with it,
// while those beginning "speechd:" name another engine.
const QString fakeEngine = QStringLiteral("penmoria-fake");

// The locales the engine was switched to other than its own starting one (restored afterwards).
QSet<QString> visitedLocales(const FakeEngine& engine) {
    QSet<QString> names;
    for (const QLocale& locale : engine.switchedTo) {
        // Switches to en_US are dropped, so only moves away from the starting locale are counted.
        if (locale != QLocale(QStringLiteral("en_US")))
            names.insert(locale.name());
    }
    return names;
}

class QtSpeechEngineTest : public ::testing::Test {
protected:
    // pt_PT has no voice of its own, so a default voice must come from the same language in
    // another region, here Joana in pt_BR.
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("pt_PT"))); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    TestSandbox sandbox;
    AudioSession session;
};

} // namespace

// Exposes FakeEngine as a text-to-speech plugin; Q_IMPORT_PLUGIN below registers it statically, so
// no plugin directory is needed.
class FakeEnginePlugin : public QObject, public QTextToSpeechPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "FakeEngine.json")
    Q_INTERFACES(QTextToSpeechPlugin)
public:
    QTextToSpeechEngine* createTextToSpeechEngine(const QVariantMap&, QObject* parent, QString*) const override {
        return new FakeEngine(parent);
    }
};

Q_IMPORT_PLUGIN(FakeEnginePlugin)

namespace {

// Each case gets a new manager and engine. For example, an unknown ja voice still visits ja_JP and
// then falls back to Samantha, and a voice of another engine visits no locale.
TEST_F(QtSpeechEngineTest, SpeakingVisitsOnlyTheLocalesOfTheWantedLanguage) {
    struct Case {
        const char* what;
        std::optional<QString> voice;
        QSet<QString> visited;
        const char* spokenWith;
    };
    const Case cases[] = {
        {"a chosen voice", QStringLiteral("penmoria-fake:fr:Thomas"), {QStringLiteral("fr_FR")}, "Thomas"},
        {"a chosen voice of a locale with a region", QStringLiteral("penmoria-fake:en-GB:Daniel"), {QStringLiteral("en_GB")}, "Daniel"},
        {"none chosen: the locale's language", std::nullopt, {QStringLiteral("pt_BR")}, "Joana"},
        {"an unknown voice", QStringLiteral("penmoria-fake:ja:Nobody"), {QStringLiteral("ja_JP")}, "Samantha"},
        {"another engine's voice", QStringLiteral("speechd:de:Anna"), {}, "Samantha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeechManager manager(std::make_unique<QtSpeechSynthesizer>(fakeEngine), session);
        ASSERT_NE(FakeEngine::last, nullptr);
        const FakeEngine& engine = *FakeEngine::last;
        EXPECT_TRUE(engine.switchedTo.isEmpty()) << "creating the manager looked voices up";

        if (c.voice)
            manager.speak(QStringLiteral("x"), *c.voice);
        else
            manager.speak(QStringLiteral("x"));

        EXPECT_EQ(visitedLocales(engine), c.visited);
        EXPECT_EQ(engine.spokenWith, QStringList{QString::fromLatin1(c.spokenWith)});
    }
}

// Listing all eight voices must visit the five locales other than en_US. Then each voice, looked
// up on a new engine by identifier and by language, must match the full list while visiting at
// most two locales.
TEST_F(QtSpeechEngineTest, VoicesFoundOneByOneAreThoseOfTheFullList) {
    QtSpeechSynthesizer listing(fakeEngine);
    const QList<SpeechVoice> all = listing.speechVoices();
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(visitedLocales(*FakeEngine::last).size(), 5); // every locale but the starting one
    EXPECT_EQ(SpeechVoices::forLanguage(all, QStringLiteral("pt_PT"))->identifier,
              QStringLiteral("penmoria-fake:pt:Joana"));

    for (const SpeechVoice& voice : all) {
        SCOPED_TRACE(voice.identifier.toStdString());
        QtSpeechSynthesizer fresh(fakeEngine);
        EXPECT_EQ(fresh.voiceWithIdentifier(voice.identifier), voice);
        EXPECT_EQ(fresh.voiceForLanguage(voice.language), SpeechVoices::forLanguage(all, voice.language));
        EXPECT_LE(visitedLocales(*FakeEngine::last).size(), 2);
    }
}

// After the first listing has walked the locales, neither a second listing nor a speak, with a
// chosen or a default voice, may switch locale again.
TEST_F(QtSpeechEngineTest, TheFullListIsWalkedOnceAndThenServesEverySpeak) {
    SpeechManager manager(std::make_unique<QtSpeechSynthesizer>(fakeEngine), session);
    const FakeEngine& engine = *FakeEngine::last;
    const QList<SpeechVoice> first = manager.speechVoices();
    // The switch count after the first listing is the baseline that later calls must not raise.
    const qsizetype switches = engine.switchedTo.size();

    EXPECT_EQ(manager.speechVoices(), first);
    manager.speak(QStringLiteral("x"), QStringLiteral("penmoria-fake:de:Petra"));
    manager.speak(QStringLiteral("y"));

    EXPECT_EQ(engine.switchedTo.size(), switches);
    EXPECT_EQ(engine.spokenWith, (QStringList{QStringLiteral("Petra"), QStringLiteral("Joana")}));
}

} // namespace

#include "QtSpeechEngineTest.moc"
