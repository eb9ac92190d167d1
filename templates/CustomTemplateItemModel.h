#pragma once

#include "CustomTemplateItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The ordered blocks of a template screen. It owns its blocks; rows follow appends and removals one
// by one, and an edit of a block's content is a change of its row and of the list (blocksChanged),
// so whatever a screen derives from the list is redrawn.
class CustomTemplateItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a template view model")
    Q_PROPERTY(int count READ count NOTIFY blocksChanged)
public:
    enum Role { itemRole = Qt::UserRole + 1, contentRole, isPlaceholderRole };

    explicit CustomTemplateItemModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<CustomTemplateItem*>& items() const { return m_items; }
    Q_INVOKABLE CustomTemplateItem* at(int row) const { return m_items.value(row); }
    // The first row whose block has this id; -1 when none has.
    int indexOf(const QUuid& id) const;

    CustomTemplateItem* append(const QString& content, CustomTemplateItemType type);
    // Removes every block with the block's id, keeping the order of the others.
    void remove(const QUuid& id);

Q_SIGNALS:
    void blocksChanged();

private:
    QList<CustomTemplateItem*> m_items;
};
