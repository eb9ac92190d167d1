/*
 * Converts utterance rate and pitch to the engine's -1...1 scale, replacing NaN by the default
 * first.
 */
#include "SpeechMapping.h"

#include <algorithm>
#include <cmath>

namespace SpeechMapping {

double engineRate(float rate) {
    const float r = std::isnan(rate) ? defaultRate : std::clamp(rate, minimumRate, maximumRate);
    // For example, 0.75 gives (0.75 - 0.5) * 2 = 0.5.
    return (double(r) - 0.5) * 2.0;
}

double enginePitch(float pitchMultiplier) {
    const float p = std::isnan(pitchMultiplier) ? defaultPitch
                                                : std::clamp(pitchMultiplier, minimumPitch, maximumPitch);
    return std::log2(double(p));
}

} // namespace SpeechMapping
