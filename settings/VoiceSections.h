#pragma once

#include "SpeechVoice.h"

#include <QList>
#include <QString>

// The voice picker's list: the installed voices grouped by language tag into titled sections.
struct VoiceSection {
    QString id;    // the voices' language tag
    QString title; // the language's own name, capitalised, with the region's in parentheses
    QList<SpeechVoice> voices; // ordered by name
};

namespace VoiceSections {

// One section per language tag; voices ordered by name and sections by title, both by code point.
QList<VoiceSection> makeSections(const QList<SpeechVoice>& voices);
// The language named in that language, capitalised word by word, then " (" + the region named in
// that language + ")" when the tag has a region; the tag itself when the language is unknown.
QString sectionTitle(const QString& languageTag);
// A voice passes an empty search; otherwise its name, else its language tag, must contain the
// search text ignoring case (not trimmed).
bool matches(const SpeechVoice& voice, const QString& searchText);

} // namespace VoiceSections
