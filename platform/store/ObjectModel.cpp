/*
 * Looks up an entity's attribute or a model's entity by exact name with a linear scan, giving the
 * first match, or -1 or null when none matches.
 */
#include "ObjectModel.h"

int EntityDescription::attributeIndex(const QString& attributeName) const {
    for (int i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == attributeName)
            return i;
    }
    return -1;
}

const EntityDescription* ObjectModel::entity(const QString& entityName) const {
    for (const EntityDescription* e : entities) {
        if (e->name == entityName)
            return e;
    }
    return nullptr;
}
