/*
 * Keeps one entity's objects in sort order in memory and exposes them as a Qt list model. The
 * constructor fetches once and subscribes to the context's objectsDidChange. apply() then turns
 * each batch of changes into row removals, in-place data changes, moves (a remove followed by a
 * sorted insert) or, for many new rows, a full reset. Roles start at Qt::UserRole + 1 and map to
 * attribute indices in order.
 */
#include "FetchedResultsModel.h"

#include <QSet>

#include <algorithm>

FetchedResultsModel::FetchedResultsModel(ObjectContext& context, const EntityDescription& entity,
                                         QList<SortDescriptor> sort, QObject* parent)
    : QAbstractListModel(parent), m_context(context), m_entity(entity),
      m_sort(sort.isEmpty() ? entity.defaultSort : std::move(sort)), m_order(entity, m_sort) {
    m_objects = m_context.fetch(m_entity, m_sort);
    connect(&m_context, &ObjectContext::objectsDidChange, this, &FetchedResultsModel::apply);
}

int FetchedResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_objects.size());
}

QVariant FetchedResultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Example: role Qt::UserRole + 3 reads attribute 2.
    const int attribute = role - (Qt::UserRole + 1);
    if (attribute < 0 || attribute >= m_entity.attributes.size())
        return {};
    const QVariant value = m_objects[index.row()]->value(attribute);
    // A UUID is given as text without braces, the form roleNames users can compare as a string.
    if (value.isValid() && m_entity.attributes[attribute].type == AttributeType::uuid)
        return value.toUuid().toString(QUuid::WithoutBraces);
    return value;
}

QHash<int, QByteArray> FetchedResultsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_entity.attributes.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_entity.attributes[i].name.toUtf8());
    return names;
}

int FetchedResultsModel::roleFor(const QString& attributeName) const {
    const int attribute = m_entity.attributeIndex(attributeName);
    return attribute < 0 ? -1 : Qt::UserRole + 1 + attribute;
}

void FetchedResultsModel::refetch() {
    beginResetModel();
    m_objects = m_context.fetch(m_entity, m_sort);
    endResetModel();
    Q_EMIT countChanged();
}

void FetchedResultsModel::removeRow(qsizetype row) {
    beginRemoveRows({}, int(row), int(row));
    m_objects.removeAt(row);
    endRemoveRows();
}

void FetchedResultsModel::insertSorted(const ManagedObjectPtr& object) {
    // lower_bound finds the first row that does not order before the object, so the object goes
    // ahead of any rows that compare equal to it.
    const auto at = std::lower_bound(m_objects.cbegin(), m_objects.cend(), object, m_order) - m_objects.cbegin();
    beginInsertRows({}, int(at), int(at));
    m_objects.insert(at, object);
    endInsertRows();
}

// Only the two neighbours are compared; true means the row still sits in sort order and needs no
// move.
bool FetchedResultsModel::isInPlace(qsizetype row) const {
    const ManagedObject& object = *m_objects[row];
    return (row == 0 || m_order.before(*m_objects[row - 1], object)) &&
           (row + 1 == m_objects.size() || m_order.before(object, *m_objects[row + 1]));
}

void FetchedResultsModel::apply(const ObjectChanges& changes) {
    // Without a store the list stays empty, as a fetch finds nothing.
    if (!m_context.hasLoadedStore())
        return;
    const auto ours = [this](const ManagedObjectPtr& object) { return &object->entity() == &m_entity; };
    const qsizetype before = m_objects.size();

    // Deletions go first, so the rows looked up for updates afterwards refer to the list without
    // them.
    for (const ManagedObjectPtr& object : changes.deleted) {
        if (const qsizetype row = ours(object) ? m_objects.indexOf(object) : -1; row >= 0)
            removeRow(row);
    }

    QList<ManagedObjectPtr> added;
    for (const ManagedObjectPtr& object : changes.inserted) {
        // An object inserted and deleted within the same batch is skipped.
        if (ours(object) && !object->isDeleted())
            added << object;
    }
    for (const ManagedObjectPtr& object : changes.updated) {
        if (!ours(object))
            continue;
        const qsizetype row = m_objects.indexOf(object);
        // An updated object of this entity that is not in the list is added like an insert.
        if (row < 0) {
            added << object;
        } else if (isInPlace(row)) {
            const QModelIndex index = createIndex(int(row), 0);
            Q_EMIT dataChanged(index, index);
        } else {
            removeRow(row);
            insertSorted(object);
        }
    }

    // Example: 65 new objects exceed resetThreshold (64) and cause one reset; 64 are inserted one
    // row at a time.
    if (added.size() > resetThreshold) {
        beginResetModel();
        // The pointer set avoids a linear search for each added object. Duplicates are dropped
        // before the stable sort, which keeps rows that compare equal in their current order.
        QSet<const ManagedObject*> present;
        present.reserve(m_objects.size());
        for (const ManagedObjectPtr& object : std::as_const(m_objects))
            present.insert(object.get());
        for (const ManagedObjectPtr& object : std::as_const(added)) {
            if (!present.contains(object.get()))
                m_objects << object;
        }
        std::stable_sort(m_objects.begin(), m_objects.end(), m_order);
        endResetModel();
    } else {
        for (const ManagedObjectPtr& object : std::as_const(added)) {
            // Skips an object that appears twice in added, for example because it was both
            // inserted and updated.
            if (!m_objects.contains(object))
                insertSorted(object);
        }
    }
    // countChanged fires only when the size differs, so a batch that only updates or moves rows
    // emits none.
    if (m_objects.size() != before)
        Q_EMIT countChanged();
}
