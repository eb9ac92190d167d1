/*
 * Stateless helpers behind the model picker. They filter the model catalogue by provider and
 * search text, pick the image asset names for section headers and cards, and turn a status page's
 * JSON into a description and then a coloured badge. The output of parseStatusDocument feeds
 * openAIStatus. The variant and the optional keep three cases apart: a parse error, a missing
 * description and a present one.
 */
#include "ModelPicker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace ModelPicker {

QList<AIModel> matchesSearch(const QList<AIModel>& models, const QString& searchText) {
    if (searchText.isEmpty())
        return models;
    // Both sides are lower-cased so that matching ignores case; for example "GPT" finds a model
    // named "gpt-4o".
    const QString needle = searchText.toLower();
    QList<AIModel> kept;
    for (const AIModel& model : models) {
        if (model.name.toLower().contains(needle) ||
            AIModelProviders::displayName(model.provider).toLower().contains(needle))
            kept.append(model);
    }
    return kept;
}

QList<AIModel> models(AIModelProvider provider, const QString& searchText) {
    QList<AIModel> ofProvider;
    // Entries are appended in the order AIModel::all yields them, so catalogue order is kept.
    for (const AIModel& model : AIModel::all()) {
        if (model.provider == provider)
            ofProvider.append(model);
    }
    return matchesSearch(ofProvider, searchText);
}

QString headerLogo(AIModelProvider provider) {
    switch (provider) {
    case AIModelProvider::openAI: return QStringLiteral("openai");
    case AIModelProvider::spaceXAI: return QStringLiteral("xai");
    case AIModelProvider::anthropic: return QStringLiteral("anthropic");
    case AIModelProvider::google: return QStringLiteral("gemini");
    }
    return {};
}

QString cardLogo(AIModelProvider provider) {
    // Only one provider's cards use a different asset from its header.
    return provider == AIModelProvider::spaceXAI ? QStringLiteral("grok") : headerLogo(provider);
}

OpenAIStatus openAIStatus(const std::optional<QString>& rawText) {
    if (!rawText)
        return {};
    // Matching ignores case, but the badge keeps the text as fetched: "Major Outage" gives red and
    // keeps its capitals.
    const QString key = rawText->toLower();
    if (key == QLatin1String("all systems operational"))
        return {*rawText, StatusColor::green, false};
    if (key == QLatin1String("degraded performance") || key == QLatin1String("partial outage"))
        return {*rawText, StatusColor::yellow, true};
    if (key == QLatin1String("major outage"))
        return {*rawText, StatusColor::red, true};
    // Any other wording gets the neutral colour and no issue flag.
    return {*rawText, StatusColor::secondary, false};
}

DocumentResult parseStatusDocument(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return ParseError{QStringLiteral("The data couldn’t be read because it isn’t in the correct format. (") +
                          error.errorString() + QLatin1Char(')')};
    // Valid JSON of another shape, such as an array or an object without a "status" object or a
    // "description" string, gives an empty optional instead of an error. Callers can therefore
    // tell "no data" apart from "not JSON".
    if (!document.isObject())
        return std::optional<QString>{};
    const QJsonValue status = document.object().value(QLatin1String("status"));
    if (!status.isObject())
        return std::optional<QString>{};
    const QJsonValue description = status.toObject().value(QLatin1String("description"));
    if (!description.isString())
        return std::optional<QString>{};
    return std::optional<QString>{description.toString()};
}

} // namespace ModelPicker
