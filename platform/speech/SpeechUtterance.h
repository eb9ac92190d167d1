#pragma once

#include "SpeechVoice.h"

#include <QString>
#include <optional>

// One piece of text to be spoken with its voice and prosody. Rate and pitch are in the utterance
// scale (see SpeechMapping.h); the synthesizer limits them to its own ranges.
struct SpeechUtterance {
    QString speechString;
    // None: the synthesizer's default voice speaks.
    std::optional<SpeechVoice> voice;
    float rate = 0.5f;
    float pitchMultiplier = 1.0f;
};
