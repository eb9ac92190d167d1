#pragma once

#include <QString>
#include <QUuid>
#include <memory>

// One message of the chat. Shared by reference: the generation service rewrites the text of the
// very bubble the workspace's list holds. Publishes nothing itself; views follow ChatProvider.response.
class ChatBubble {
public:
    ChatBubble(QUuid id, QString text, bool isResponse)
        : id(id), text(std::move(text)), isResponse(isResponse) {}
    virtual ~ChatBubble() = default;

    QUuid id;
    QString text;
    bool isResponse = false;

    friend bool operator==(const ChatBubble& a, const ChatBubble& b) {
        return a.id.toString(QUuid::WithoutBraces) == b.id.toString(QUuid::WithoutBraces);
    }
};

using ChatBubblePtr = std::shared_ptr<ChatBubble>;

inline size_t qHash(const ChatBubble& bubble, size_t seed = 0) noexcept {
    return qHash(bubble.id, seed);
}
