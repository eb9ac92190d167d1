#pragma once

#include "ChatBubble.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The conversation on screen as a list model: one row per ChatBubble, in order. The bubbles are
// shared with the generation service, which rewrites an answer's text in place; the owner calls
// textChanged() for that row so views redraw it alone.
class ChatBubbleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat is owned by PenmoriaVM")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, IsResponseRole };
    Q_ENUM(Role)

    explicit ChatBubbleListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_bubbles.size()); }
    const QList<ChatBubblePtr>& bubbles() const { return m_bubbles; }
    ChatBubblePtr last() const { return m_bubbles.isEmpty() ? nullptr : m_bubbles.last(); }
    // The row of this very bubble object; -1 when it is no longer listed.
    int rowOf(const ChatBubble* bubble) const;
    // The first row whose bubble has this id; -1 when none.
    int rowOf(const QUuid& id) const;
    // Whether the bubble at this row is an answer (false when there is none).
    Q_INVOKABLE bool isResponseAt(int row) const;

    void append(ChatBubblePtr bubble);
    void removeLast();
    void clear();
    void textChanged(int row);

Q_SIGNALS:
    void countChanged();

private:
    QList<ChatBubblePtr> m_bubbles;
};
