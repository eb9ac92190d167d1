#pragma once

#include "ObjectModel.h"

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QVariant>
#include <memory>
#include <optional>

class ObjectContext;

// One record of an entity, held in memory by an ObjectContext. Entity classes derive from it and
// give typed optional accessors over value()/setValue(). Assigning an attribute marks the object
// changed in its context; nothing reaches the file until the context saves.
//
// Values: QUuid for uuid, QString for string, QDateTime for date; an absent value is an invalid
// QVariant. An invalid QDateTime is stored as absent. value() gives dates in UTC; the typed date
// getters give local time.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    explicit ManagedObject(const EntityDescription& entity);
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *m_entity; }

    QVariant value(int attribute) const { return m_values.value(attribute); }
    QVariant value(const QString& attributeName) const;
    void setValue(int attribute, const QVariant& value);

    // The row of the object in the store; 0 until its insert has been saved.
    qint64 primaryKey() const { return m_primaryKey; }
    // The context the object lives in; null before insertion and after the context is gone.
    ObjectContext* managedObjectContext() const { return m_context; }

    bool isInserted() const { return m_inserted; } // inserted and not yet saved
    bool isUpdated() const { return m_updated; }   // saved before, changed since
    bool isDeleted() const { return m_deleted; }   // deleted, not yet saved
    bool hasChanges() const { return m_inserted || m_updated || m_deleted; }
    // The attributes assigned since the object was last saved or read, one bit per attribute.
    quint64 changedAttributes() const { return m_changedAttributes; }

protected:
    std::optional<QString> stringValue(int attribute) const;
    void setStringValue(int attribute, const std::optional<QString>& value);
    std::optional<QUuid> uuidValue(int attribute) const;
    void setUuidValue(int attribute, const std::optional<QUuid>& value);
    std::optional<QDateTime> dateValue(int attribute) const;
    void setDateValue(int attribute, const std::optional<QDateTime>& value);

private:
    friend class ObjectContext;
    friend class ObjectOrder;

    const EntityDescription* m_entity;
    QList<QVariant> m_values;
    qint64 m_primaryKey = 0;
    quint64 m_sequence = 0; // insertion order, orders unsaved objects among themselves
    ObjectContext* m_context = nullptr;
    bool m_inserted = false;
    bool m_updated = false;
    bool m_deleted = false;
    quint64 m_changedAttributes = 0;
    quint8 m_notice = 0; // what the next objectsDidChange tells of it (ObjectContext::Notice)
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;
