#pragma once

#include "BubbleActions.h"
#include "HistoryChat.h"
#include "MessageExporter.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The actions of one saved-chat bubble: those of every bubble, with an exporter of its own, so the
// prompt and the answer of one screen never share a pending export (type, document, dialog flag).
class HistoryBubbleActions : public BubbleActions {
    Q_OBJECT
    QML_ELEMENT
    // The saved chat whose screen shows the bubble: its speech service is the bubble's.
    Q_PROPERTY(HistoryChat* chat READ chat WRITE setChat NOTIFY chatChanged)
public:
    explicit HistoryBubbleActions(QObject* parent = nullptr);

    HistoryChat* chat() const { return m_chat; }
    void setChat(HistoryChat* chat);
    SpeechManager* speech() override;

Q_SIGNALS:
    void chatChanged();

private:
    MessageExporter m_exporter;
    QPointer<HistoryChat> m_chat;
};
