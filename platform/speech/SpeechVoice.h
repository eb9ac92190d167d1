#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One installed voice. The identifier is stable across runs ("engine:language:name"), so it can be
// stored in the settings and looked up again later.
struct SpeechVoice {
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
public:
    QString identifier;
    QString name;
    // BCP-47 tag as the engine gives it, e.g. "en-US" or "en".
    QString language;

    bool operator==(const SpeechVoice&) const = default;
};

namespace SpeechVoices {

// The voice with exactly this identifier; an empty or unknown identifier gives none.
std::optional<SpeechVoice> withIdentifier(const QList<SpeechVoice>& voices, const QString& identifier);

// The voice for a locale identifier such as "en_US" or "en-US": the first voice of exactly that
// language and region, else the first of the same language. "C" and the like give none.
std::optional<SpeechVoice> forLanguage(const QList<SpeechVoice>& voices, const QString& localeIdentifier);

// The primary language subtag of a locale identifier or tag, lower-cased: "en" for "en_US.UTF-8".
QString primaryLanguage(const QString& localeIdentifier);

} // namespace SpeechVoices
