#pragma once

#include "AIModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The model picker's rules, apart from its screen: the search filter, the provider sections and
// the mapping of OpenAI's status description to a badge.
namespace ModelPicker {

// Every entry when the search is empty; otherwise those whose name, else whose provider's display
// name, contains the search text ignoring case (not trimmed). Order kept.
QList<AIModel> matchesSearch(const QList<AIModel>& models, const QString& searchText);
// The catalogue entries of one provider, in catalogue order, through the search filter.
QList<AIModel> models(AIModelProvider provider, const QString& searchText);

// The image assets of a provider's section header and of its cards.
QString headerLogo(AIModelProvider provider);
QString cardLogo(AIModelProvider provider);

enum class StatusColor { secondary, green, yellow, red };

struct OpenAIStatus {
    QString text;
    StatusColor color = StatusColor::secondary;
    bool issue = false;
};
// The badge for a fetched description (none: nothing known).
OpenAIStatus openAIStatus(const std::optional<QString>& rawText);

// What a status document says: its "status"."description" text, none when the JSON has another
// shape, or the parse error's description when it is not JSON at all.
struct ParseError {
    QString description;
};
using DocumentResult = std::variant<std::optional<QString>, ParseError>;
DocumentResult parseStatusDocument(const QByteArray& body);

} // namespace ModelPicker
