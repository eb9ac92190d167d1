/*
 * Holds one record's attribute values and normalises each assignment to the attribute's declared
 * type. As a result, equal values compare equal and repeating an assignment does nothing. A real
 * change sets the attribute's bit in the changed mask and, when the object has a context, tells
 * that context. The typed accessors wrap value() and setValue() in optionals, where none stands
 * for an invalid QVariant.
 */
#include "ManagedObject.h"

#include "ObjectContext.h"

ManagedObject::ManagedObject(const EntityDescription& entity)
    : m_entity(&entity), m_values(entity.attributes.size()) {}

ManagedObject::~ManagedObject() = default;

QVariant ManagedObject::value(const QString& attributeName) const {
    return value(m_entity->attributeIndex(attributeName));
}

void ManagedObject::setValue(int attribute, const QVariant& value) {
    // Out-of-range indices are ignored, including -1 from an unknown attribute name.
    if (attribute < 0 || attribute >= m_values.size())
        return;
    QVariant normal = value;
    if (normal.isValid()) {
        switch (m_entity->attributes[attribute].type) {
        case AttributeType::uuid:
            normal = QVariant::fromValue(value.toUuid());
            break;
        case AttributeType::string:
            normal = value.toString();
            break;
        case AttributeType::date:
            // Held in UTC: ordering and storing then need no time-zone lookups.
            normal = value.toDateTime().isValid() ? QVariant(value.toDateTime().toUTC()) : QVariant();
            break;
        }
    }
    QVariant& slot = m_values[attribute];
    // An equal value leaves changedAttributes and the context untouched, so assigning the same
    // value twice is not reported as a change.
    if (slot.isValid() == normal.isValid() && slot == normal)
        return;
    slot = std::move(normal);
    // Example: assigning attribute 3 sets bit 8 of the mask.
    m_changedAttributes |= quint64(1) << attribute;
    if (m_context)
        m_context->objectDidChange(this);
}

std::optional<QString> ManagedObject::stringValue(int attribute) const {
    const QVariant v = value(attribute);
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

void ManagedObject::setStringValue(int attribute, const std::optional<QString>& value) {
    setValue(attribute, value ? QVariant(*value) : QVariant());
}

std::optional<QUuid> ManagedObject::uuidValue(int attribute) const {
    const QVariant v = value(attribute);
    return v.isValid() ? std::optional<QUuid>(v.toUuid()) : std::nullopt;
}

void ManagedObject::setUuidValue(int attribute, const std::optional<QUuid>& value) {
    setValue(attribute, value ? QVariant::fromValue(*value) : QVariant());
}

std::optional<QDateTime> ManagedObject::dateValue(int attribute) const {
    const QVariant v = value(attribute);
    // Dates are held in UTC, so this getter converts to local time on each read.
    return v.isValid() ? std::optional<QDateTime>(v.toDateTime().toLocalTime()) : std::nullopt;
}

void ManagedObject::setDateValue(int attribute, const std::optional<QDateTime>& value) {
    setValue(attribute, value ? QVariant(*value) : QVariant());
}
