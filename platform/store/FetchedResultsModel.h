#pragma once

#include "ObjectContext.h"

#include <QAbstractListModel>

// A live fetch for list views: the entity's objects in fetch order, one role per attribute (the
// attribute's name; a UUID reads as text, a date as a date). It follows its context's
// objectsDidChange with row inserts, removals and data changes, so a view keeps its place; a large
// batch of inserts (over `resetThreshold`) resets the model instead.
class FetchedResultsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int resetThreshold = 64;

    // With no sort descriptors the entity's own order is used.
    FetchedResultsModel(ObjectContext& context, const EntityDescription& entity, QList<SortDescriptor> sort = {},
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_objects.size()); }
    ManagedObjectPtr objectAt(int row) const { return m_objects.value(row); }
    int roleFor(const QString& attributeName) const;

    // Reads the whole list again from the context.
    void refetch();

Q_SIGNALS:
    void countChanged();

private:
    void apply(const ObjectChanges& changes);
    void removeRow(qsizetype row);
    void insertSorted(const ManagedObjectPtr& object);
    bool isInPlace(qsizetype row) const;

    ObjectContext& m_context;
    const EntityDescription& m_entity;
    QList<SortDescriptor> m_sort;
    ObjectOrder m_order;
    QList<ManagedObjectPtr> m_objects;
};
