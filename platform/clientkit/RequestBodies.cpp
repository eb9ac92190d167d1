/*
 * Turns each of the four request-body structs into the JSON object posted to its service. Required
 * fields are always written, optional ones only when set, and lists become arrays of small objects
 * in the order given. The helper builds the role-and-parts shape used both for each entry of
 * contents and for the system instruction. No stream switch is written here; the services add
 * those after toJson().
 */
#include "RequestBodies.h"

#include <QJsonArray>

namespace {
// Each text part becomes its own {"text": ...} object, in order; an empty textParts gives an empty
// parts array, not a missing key.
QJsonObject contentJson(const GenerateContentRequestBody::Content& content) {
    QJsonArray parts;
    for (const QString& text : content.textParts)
        parts.append(QJsonObject{{QStringLiteral("text"), text}});
    return QJsonObject{{QStringLiteral("role"), content.role}, {QStringLiteral("parts"), parts}};
}
} // namespace

QJsonObject ChatCompletionRequestBody::toJson() const {
    QJsonArray list;
    for (const Message& message : messages)
        list.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
    QJsonObject json{{QStringLiteral("model"), model}, {QStringLiteral("messages"), list}};
    // Only the optional's presence is tested, so a set value of 0 is still written.
    if (maxCompletionTokens)
        json.insert(QStringLiteral("max_completion_tokens"), *maxCompletionTokens);
    return json;
}

QJsonObject ResponseRequestBody::toJson() const {
    QJsonObject json{{QStringLiteral("model"), model}, {QStringLiteral("input"), input}};
    if (instructions)
        json.insert(QStringLiteral("instructions"), *instructions);
    if (maxOutputTokens)
        json.insert(QStringLiteral("max_output_tokens"), *maxOutputTokens);
    // An empty tool list leaves "tools" out entirely; each tool is sent as type web_search with
    // its context size string as given, unchecked.
    if (!tools.isEmpty()) {
        QJsonArray list;
        for (const WebSearchTool& tool : tools)
            list.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search")},
                                    {QStringLiteral("search_context_size"), tool.searchContextSize}});
        json.insert(QStringLiteral("tools"), list);
    }
    return json;
}

QJsonObject MessageRequestBody::toJson() const {
    QJsonArray list;
    for (const Message& message : messages)
        list.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
    // max_tokens is always written, even at its default 0, unlike the optional fields.
    QJsonObject json{{QStringLiteral("model"), model},
                     {QStringLiteral("max_tokens"), maxTokens},
                     {QStringLiteral("messages"), list}};
    if (system)
        json.insert(QStringLiteral("system"), *system);
    return json;
}

// No model field here: the Gemini service puts the model into the URL path instead.
QJsonObject GenerateContentRequestBody::toJson() const {
    QJsonArray list;
    for (const Content& content : contents)
        list.append(contentJson(content));
    QJsonObject json{{QStringLiteral("contents"), list}};
    if (systemInstruction)
        json.insert(QStringLiteral("systemInstruction"), contentJson(*systemInstruction));
    // The token limit is nested under generationConfig rather than sitting at the top level.
    if (maxOutputTokens)
        json.insert(QStringLiteral("generationConfig"), QJsonObject{{QStringLiteral("maxOutputTokens"), *maxOutputTokens}});
    return json;
}
