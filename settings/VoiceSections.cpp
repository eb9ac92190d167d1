/*
 * Turns the installed voices into titled language sections for the picker and filters voices by
 * search text. A title is the language name that most of that language's Qt locales give,
 * capitalised word by word, with the territory name added only when the tag carries a region
 * subtag.
 */
#include "VoiceSections.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace VoiceSections {

namespace {

// Qt names a language through one of its regional locales ("American English"); the name most of
// its locales share is the language's own ("English").
QString languageName(const QLocale& locale) {
    QHash<QString, int> counts;
    QString best;
    // Counts each native name over every territory of the language and script. For example, names
    // English ×3 and American English ×1 leave English with 3, and it wins. A tie goes to the
    // shorter name, and then to the first one seen.
    for (const QLocale& candidate : QLocale::matchingLocales(locale.language(), locale.script(), QLocale::AnyTerritory)) {
        const QString name = candidate.nativeLanguageName();
        if (name.isEmpty())
            continue;
        const int count = ++counts[name];
        // best starts empty with count 0, so the first non-empty name always takes its place.
        if (count > counts.value(best) || (count == counts.value(best) && name.size() < best.size()))
            best = name;
    }
    // No matching locale gave a name, so the locale's own name is used, which may also be empty.
    return best.isEmpty() ? locale.nativeLanguageName() : best;
}

QString capitalizedWords(const QString& text) {
    QString result = text.toLower();
    bool atWordStart = true;
    for (QChar& c : result) {
        if (c.isLetter()) {
            if (atWordStart)
                c = c.toUpper();
            atWordStart = false;
        } else {
            // Only whitespace starts a new word, so the letter after a hyphen or apostrophe stays
            // lower case: "anglo-x" becomes "Anglo-x".
            atWordStart = c.isSpace();
        }
    }
    return result;
}

// Whether the tag names a region: a subtag after the language of two letters or three digits.
bool hasRegion(const QString& tag) {
    static const QRegularExpression region(QStringLiteral("^([A-Za-z]{2}|[0-9]{3})$"));
    // Part 0 is the language and is skipped. In "zh-Hant-TW" the four letters of Hant do not
    // match, but TW does. "es-419" matches on its three digits.
    const QStringList parts = tag.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (region.match(parts.at(i)).hasMatch())
            return true;
    }
    return false;
}

} // namespace

QString sectionTitle(const QString& languageTag) {
    const QLocale locale(languageTag);
    // A tag QLocale cannot read gives the C locale, so the raw tag becomes the title.
    if (languageTag.isEmpty() || locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return languageTag;
    const QString language = languageName(locale);
    if (language.isEmpty())
        return languageTag;
    QString title = capitalizedWords(language);
    if (hasRegion(languageTag)) {
        const QString region = locale.nativeTerritoryName();
        // When the region has no name, the title has no parentheses.
        if (!region.isEmpty())
            title += QStringLiteral(" (") + region + QLatin1Char(')');
    }
    return title;
}

QList<VoiceSection> makeSections(const QList<SpeechVoice>& voices) {
    QList<VoiceSection> sections;
    QHash<QString, qsizetype> byTag;
    for (const SpeechVoice& voice : voices) {
        // byTag holds each tag's position in sections, in order of first appearance. The positions
        // stay valid because nothing is sorted until every voice has been placed.
        auto found = byTag.constFind(voice.language);
        if (found == byTag.constEnd()) {
            found = byTag.insert(voice.language, sections.size());
            sections.append(VoiceSection{voice.language, sectionTitle(voice.language), {}});
        }
        sections[*found].voices.append(voice);
    }
    for (VoiceSection& section : sections) {
        std::stable_sort(section.voices.begin(), section.voices.end(),
                         [](const SpeechVoice& a, const SpeechVoice& b) { return a.name < b.name; });
    }
    // A stable sort, so sections with equal titles keep the order in which their tags first
    // appeared.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const VoiceSection& a, const VoiceSection& b) { return a.title < b.title; });
    return sections;
}

bool matches(const SpeechVoice& voice, const QString& searchText) {
    if (searchText.isEmpty())
        return true;
    // Both sides are lower-cased, so "EN" finds a tag "en-US".
    const QString needle = searchText.toLower();
    return voice.name.toLower().contains(needle) || voice.language.toLower().contains(needle);
}

} // namespace VoiceSections
