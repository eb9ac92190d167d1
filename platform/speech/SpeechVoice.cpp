/*
 * Looks up installed voices either by a stored identifier or by a locale. Locale strings are
 * normalised first, so that "en_US", "en-US" and "en_US.UTF-8" compare alike. Normalising turns
 * underscores into hyphens, cuts off any POSIX encoding or modifier and lower-cases the rest.
 * forLanguage then tries an exact tag match before a primary-language match.
 */
#include "SpeechVoice.h"

#include <QRegularExpression>

namespace SpeechVoices {

// An empty identifier returns none before the scan, so a voice whose identifier is empty is never
// matched.
std::optional<SpeechVoice> withIdentifier(const QList<SpeechVoice>& voices, const QString& identifier) {
    if (identifier.isEmpty())
        return std::nullopt;
    for (const SpeechVoice& voice : voices) {
        if (voice.identifier == identifier)
            return voice;
    }
    return std::nullopt;
}

namespace {
// Example: "ca_ES@valencia" becomes "ca-ES@valencia", is cut at "@" to "ca-ES", and is returned as
// "ca-es".
QString normalisedTag(const QString& tag) {
    QString result = tag;
    result.replace(QLatin1Char('_'), QLatin1Char('-'));
    // A POSIX locale may carry an encoding or modifier ("de_DE.UTF-8", "ca_ES@valencia").
    const qsizetype cut = result.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        result.truncate(cut);
    return result.toLower();
}

QString primaryOfNormalised(const QString& normalised) {
    return normalised.section(QLatin1Char('-'), 0, 0);
}
} // namespace

QString primaryLanguage(const QString& localeIdentifier) {
    return primaryOfNormalised(normalisedTag(localeIdentifier));
}

std::optional<SpeechVoice> forLanguage(const QList<SpeechVoice>& voices, const QString& localeIdentifier) {
    const QString wanted = normalisedTag(localeIdentifier);
    const QString wantedLanguage = primaryOfNormalised(wanted);
    // "C.UTF-8" normalises to "c", so it gives none instead of being compared against voice
    // languages; tags under two letters are refused the same way.
    if (wantedLanguage.size() < 2 || wantedLanguage == QLatin1String("c") || wantedLanguage == QLatin1String("posix"))
        return std::nullopt;
    for (const SpeechVoice& voice : voices) {
        if (normalisedTag(voice.language) == wanted)
            return voice;
    }
    for (const SpeechVoice& voice : voices) {
        if (primaryLanguage(voice.language) == wantedLanguage)
            return voice;
    }
    return std::nullopt;
}

} // namespace SpeechVoices
