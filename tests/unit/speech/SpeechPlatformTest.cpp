/*
 * Tests the pure helpers that turn settings into engine values and pick voices. SpeechMapping maps
 * a 0 to 1 rate linearly onto -1 to 1 with 0.5 at zero, and a pitch multiplier onto its log2; both
 * clamp to -1 to 1 and map NaN to 0. SpeechVoices picks a voice for a locale string by exact
 * language tag, then by language alone, and finds voices by exact identifier.
 */
#include "SpeechMapping.h"
#include "SpeechVoice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(SpeechMapping, RateAndPitchMapOntoTheEngineRangeClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float rate;
        double engineRate;
    };
    // Rate maps as 2 * rate - 1: 0.3 gives -0.4 and 0.6 gives 0.2; -0.5 and 7 clamp to the ends.
    for (const Case c : {Case{0.0f, -1.0}, Case{0.3f, -0.4}, Case{0.5f, 0.0}, Case{0.6f, 0.2}, Case{1.0f, 1.0},
                         Case{-0.5f, -1.0}, Case{7.0f, 1.0}, Case{nan, 0.0}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_NEAR(SpeechMapping::engineRate(c.rate), c.engineRate, 1e-6);
    }
    struct PitchCase {
        float multiplier;
        double enginePitch;
    };
    // 0.5 and 2 are the ends; 0.3 (log2 about -1.74) and 0 (negative infinity) clamp to -1, and 3
    // (about 1.58) clamps to 1.
    for (const PitchCase c : {PitchCase{0.5f, -1.0}, PitchCase{1.0f, 0.0}, PitchCase{1.5f, std::log2(1.5)},
                              PitchCase{2.0f, 1.0}, PitchCase{0.3f, -1.0}, PitchCase{0.0f, -1.0},
                              PitchCase{3.0f, 1.0}, PitchCase{nan, 0.0}}) {
        SCOPED_TRACE(c.multiplier);
        EXPECT_NEAR(SpeechMapping::enginePitch(c.multiplier), c.enginePitch, 1e-6);
    }
}

TEST(SpeechVoices, LocaleFindsItsVoiceThenOneOfItsLanguage) {
    const QList<SpeechVoice> voices{
        {QStringLiteral("e:de-DE:Anna"), QStringLiteral("Anna"), QStringLiteral("de-DE")},
        {QStringLiteral("e:en-GB:Daniel"), QStringLiteral("Daniel"), QStringLiteral("en-GB")},
        {QStringLiteral("e:en-US:Samantha"), QStringLiteral("Samantha"), QStringLiteral("en-US")},
        {QStringLiteral("e:pt:Joana"), QStringLiteral("Joana"), QStringLiteral("pt")},
    };
    struct Case {
        const char* locale;
        const char* expected; // nullptr: no voice
    };
    // en_AU has no exact voice and gets the en-GB one, listed before en-US; de_DE.UTF-8 shows an
    // encoding suffix is ignored, pt_BR falls back to the bare pt voice, and C or an empty locale
    // match nothing.
    const Case cases[] = {
        {"en_US", "e:en-US:Samantha"}, {"en-GB", "e:en-GB:Daniel"},  {"en_AU", "e:en-GB:Daniel"},
        {"de_DE.UTF-8", "e:de-DE:Anna"}, {"pt_BR", "e:pt:Joana"},     {"fr_FR", nullptr},
        {"C", nullptr},                  {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto voice = SpeechVoices::forLanguage(voices, QString::fromLatin1(c.locale));
        if (c.expected) {
            ASSERT_TRUE(voice.has_value());
            EXPECT_EQ(voice->identifier, QString::fromLatin1(c.expected));
        } else {
            EXPECT_FALSE(voice.has_value());
        }
    }
    EXPECT_EQ(SpeechVoices::withIdentifier(voices, QStringLiteral("e:pt:Joana"))->name, QStringLiteral("Joana"));
    EXPECT_FALSE(SpeechVoices::withIdentifier(voices, QString()).has_value());
    // Identifier lookup is case-sensitive: a lowercase variant finds nothing, as does the empty
    // identifier.
    EXPECT_FALSE(SpeechVoices::withIdentifier(voices, QStringLiteral("e:pt:joana")).has_value());
}

} // namespace
