#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Request bodies of the four streaming operations, with the fields callers set; a field left unset is
// left out of the JSON. The streaming operations set the stream switches themselves.

struct ChatCompletionRequestBody {
    struct Message {
        QString role; // "system", "user", "assistant"
        QString content;
    };
    QString model;
    QList<Message> messages;
    std::optional<int> maxCompletionTokens;

    QJsonObject toJson() const;
};

struct ResponseRequestBody {
    struct WebSearchTool {
        QString searchContextSize; // "low", "medium", "high"
    };
    QString model;
    QString input;
    std::optional<QString> instructions;
    std::optional<int> maxOutputTokens;
    QList<WebSearchTool> tools;

    QJsonObject toJson() const;
};

struct MessageRequestBody {
    struct Message {
        QString role;
        QString content;
    };
    QString model;
    int maxTokens = 0;
    QList<Message> messages;
    std::optional<QString> system;

    QJsonObject toJson() const;
};

struct GenerateContentRequestBody {
    struct Content {
        QString role;
        QList<QString> textParts;
    };
    QList<Content> contents;
    std::optional<Content> systemInstruction;
    std::optional<int> maxOutputTokens;

    QJsonObject toJson() const;
};
