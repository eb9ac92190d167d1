/*
 * Backs the chat's list view with a flat list of shared ChatBubble pointers, exposed to QML
 * through the id, text and isResponse roles. Rows change only through append, removeLast and
 * clear, each of which wraps its change in the matching begin/end row calls and then emits
 * countChanged. A bubble's text is edited elsewhere through the shared pointer, and textChanged
 * announces it for one row.
 */
#include "ChatBubbleListModel.h"

ChatBubbleListModel::ChatBubbleListModel(QObject* parent) : QAbstractListModel(parent) {}

int ChatBubbleListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : count();
}

QVariant ChatBubbleListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are invalid, belong to another model or have a parent, so
    // at(index.row()) below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatBubble& bubble = *m_bubbles.at(index.row());
    switch (role) {
    case IdRole:
        // Given as a braceless string; regenerate in the view model turns it back into a QUuid to
        // find the row.
        return bubble.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TextRole:
        return bubble.text;
    case IsResponseRole:
        return bubble.isResponse;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatBubbleListModel::roleNames() const {
    return {{IdRole, "id"}, {TextRole, "text"}, {IsResponseRole, "isResponse"}};
}

bool ChatBubbleListModel::isResponseAt(int row) const {
    return row >= 0 && row < count() && m_bubbles.at(row)->isResponse;
}

// Matches by object identity, not by id, so it finds the very bubble a provider is writing into.
int ChatBubbleListModel::rowOf(const ChatBubble* bubble) const {
    // Asked for the streaming answer with every piece: it is the last row, or near it.
    for (int row = count() - 1; row >= 0; --row) {
        if (m_bubbles.at(row).get() == bubble)
            return row;
    }
    return -1;
}

int ChatBubbleListModel::rowOf(const QUuid& id) const {
    for (int row = 0; row < count(); ++row) {
        if (m_bubbles.at(row)->id == id)
            return row;
    }
    return -1;
}

void ChatBubbleListModel::append(ChatBubblePtr bubble) {
    // Inserts at row count(), one past the current last row.
    beginInsertRows({}, count(), count());
    m_bubbles.append(std::move(bubble));
    endInsertRows();
    Q_EMIT countChanged();
}

void ChatBubbleListModel::removeLast() {
    if (m_bubbles.isEmpty())
        return;
    beginRemoveRows({}, count() - 1, count() - 1);
    m_bubbles.removeLast();
    endRemoveRows();
    Q_EMIT countChanged();
}

void ChatBubbleListModel::clear() {
    if (m_bubbles.isEmpty())
        return;
    // All rows, 0 through count() - 1, are announced as removed in one step.
    beginRemoveRows({}, 0, count() - 1);
    m_bubbles.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

// Out-of-range rows, including the -1 that rowOf gives for a bubble no longer listed, are ignored.
// Only TextRole and DisplayRole are named, as both read bubble.text.
void ChatBubbleListModel::textChanged(int row) {
    if (row < 0 || row >= count())
        return;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {TextRole, Qt::DisplayRole});
}
