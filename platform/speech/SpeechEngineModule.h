#pragma once

#include "SpeechVoice.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <functional>

class QObject;

// QtSpeechSynthesizer's engine is a module of its own, loaded at first use: QtTextToSpeech is then
// not loaded with the program. One QTextToSpeech engine, reduced to what the synthesizer asks of it.
class SpeechEngine {
public:
    enum class State { Ready, Speaking, Paused, Error };
    struct Callbacks {
        std::function<void(State)> stateChanged;
        // The engine's own description of a failure (no audio device, lost connection, ...).
        std::function<void(const QString& description)> error;
    };

    SpeechEngine() = default;
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;
    virtual ~SpeechEngine() = default;

    // False when the engine could not be initialised (for example no speech-dispatcher running).
    virtual bool isAvailable() const = 0;
    virtual QList<QLocale> availableLocales() const = 0;
    // The voices listed under these engine locales, in order and without repeats, identified as
    // "engine:language:name". The engine lists voices per locale only, so each locale not seen
    // before costs a switch of the engine's locale; what a locale lists is remembered.
    virtual QList<SpeechVoice> voicesIn(const QList<QLocale>& locales) = 0;
    // Whether voicesIn has listed this voice.
    virtual bool hasListed(const QString& voiceIdentifier) const = 0;
    // Speaks with that voice when it was listed, else with the engine's default voice; rate and
    // pitch on the engine's scale.
    virtual void say(const QString& text, const QString& voiceIdentifier, double rate, double pitch) = 0;
    // Stops at once, mid-word.
    virtual void stop() = 0;
};

// The module's two functions: the engine named (the caller owns it; its QTextToSpeech is a child of
// `owner`, so it lives in owner's thread and reports there), and the name of the engine to prefer:
// "speechd" when speech-dispatcher answers, else "flite", else whatever Qt offers first (or "").
using MakeSpeechEngineFunction = SpeechEngine* (*)(const QString& engine, QObject* owner,
                                                   SpeechEngine::Callbacks callbacks);
inline constexpr char makeSpeechEngineSymbol[] = "penmoria_make_speech_engine";
using PreferredSpeechEngineFunction = void (*)(QString& engine);
inline constexpr char preferredSpeechEngineSymbol[] = "penmoria_preferred_speech_engine";
