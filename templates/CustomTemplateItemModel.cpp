/*
 * Keeps template blocks as an owned list of child objects and shows them to QML as a flat list
 * model. Each block's contentChanged becomes a row change plus blocksChanged. The row is looked up
 * by id each time, so it stays right after removals.
 */
#include "CustomTemplateItemModel.h"

CustomTemplateItemModel::CustomTemplateItemModel(QObject* parent) : QAbstractListModel(parent) {}

int CustomTemplateItemModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : count();
}

QVariant CustomTemplateItemModel::data(const QModelIndex& index, int role) const {
    // An invalid index, or one with a parent, gives an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    CustomTemplateItem* item = m_items.at(index.row());
    switch (role) {
    case itemRole:
        // The block object itself, which the model still owns.
        return QVariant::fromValue(item);
    case contentRole:
        return item->content();
    case isPlaceholderRole:
        return item->isPlaceholder();
    default:
        return {};
    }
}

bool CustomTemplateItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only content is writable. The block's type cannot be set through the model.
    if (role != contentRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // setContent emits contentChanged, which the connection made in append turns into dataChanged.
    // Equal text still returns true but emits nothing.
    m_items.at(index.row())->setContent(value.toString());
    return true;
}

QHash<int, QByteArray> CustomTemplateItemModel::roleNames() const {
    return {{itemRole, "item"}, {contentRole, "content"}, {isPlaceholderRole, "isPlaceholder"}};
}

int CustomTemplateItemModel::indexOf(const QUuid& id) const {
    for (qsizetype row = 0; row < m_items.size(); ++row)
        if (m_items.at(row)->id() == id)
            return int(row);
    return -1;
}

CustomTemplateItem* CustomTemplateItemModel::append(const QString& content, CustomTemplateItemType type) {
    auto* item = new CustomTemplateItem(content, type, this);
    connect(item, &CustomTemplateItem::contentChanged, this, [this, item] {
        // The row is found at the time of the signal because removals shift rows. It is -1 once
        // the block has left the list.
        const int row = indexOf(item->id());
        if (row < 0)
            return;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {contentRole});
        Q_EMIT blocksChanged();
    });
    // The new row goes at the end: first and last are both the count before the append.
    beginInsertRows({}, count(), count());
    m_items.append(item);
    endInsertRows();
    Q_EMIT blocksChanged();
    return item;
}

void CustomTemplateItemModel::remove(const QUuid& id) {
    bool removed = false;
    // Going backwards, takeAt shifts only rows already visited.
    for (qsizetype row = m_items.size() - 1; row >= 0; --row) {
        if (m_items.at(row)->id() != id)
            continue;
        beginRemoveRows({}, int(row), int(row));
        CustomTemplateItem* item = m_items.takeAt(row);
        endRemoveRows();
        // Disconnected so a late contentChanged from a block waiting to be deleted never reaches
        // the model.
        item->disconnect(this);
        item->deleteLater();
        removed = true;
    }
    // One blocksChanged however many blocks went, and none when no id matched.
    if (removed)
        Q_EMIT blocksChanged();
}
