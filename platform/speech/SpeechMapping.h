#pragma once

// How the utterance scale maps onto the engine's.
//
// Rate: the utterance rate runs from 0 (slowest) to 1 (fastest) with 0.5 the normal pace; values
// outside are clamped to 0...1. QTextToSpeech runs from -1 to 1 with 0 normal, so
//     engineRate = (clamp(rate, 0, 1) - 0.5) * 2.
// Pitch: the multiplier runs from 0.5 (an octave down) to 2 (an octave up) with 1 unchanged; values
// outside are clamped to 0.5...2. QTextToSpeech runs from -1 to 1 with 0 unchanged; an octave is a
// doubling, so the engine scale is taken as octaves:
//     enginePitch = log2(clamp(pitchMultiplier, 0.5, 2)).
// A value that is not a number counts as the default (0.5 and 1).
namespace SpeechMapping {

inline constexpr float minimumRate = 0.0f;
inline constexpr float maximumRate = 1.0f;
inline constexpr float defaultRate = 0.5f;
inline constexpr float minimumPitch = 0.5f;
inline constexpr float maximumPitch = 2.0f;
inline constexpr float defaultPitch = 1.0f;

double engineRate(float rate);
double enginePitch(float pitchMultiplier);

} // namespace SpeechMapping
