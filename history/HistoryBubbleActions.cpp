#include "HistoryBubbleActions.h"

#include <QQmlEngine>

HistoryBubbleActions::HistoryBubbleActions(QObject* parent) : BubbleActions(parent) {
    // Read by the bubble's dialogs; it lives and dies with this object.
    QQmlEngine::setObjectOwnership(&m_exporter, QQmlEngine::CppOwnership);
    setExporter(&m_exporter);
}

void HistoryBubbleActions::setChat(HistoryChat* chat) {
    if (m_chat == chat)
        return;
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    m_chat = chat;
    if (chat) {
        // Speech begun from the other bubble shows here too.
        connect(chat, &HistoryChat::speechManagerChanged, this, [this] { setSpeechManager(m_chat->speechManager()); });
        setSpeechManager(chat->speechManager());
    }
    Q_EMIT chatChanged();
}

SpeechManager* HistoryBubbleActions::speech() {
    if (m_chat)
        setSpeechManager(m_chat->speech());
    return BubbleActions::speech();
}
