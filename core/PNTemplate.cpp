/*
 * Gives the template record its entity description: its name, four typed attributes, a sort on
 * createdAt, and a factory that makes empty PNTemplate objects.
 */
#include "PNTemplate.h"

PNTemplate::PNTemplate() : ManagedObject(entity()) {}

const EntityDescription& PNTemplate::entity() {
    // Made once, on the first call, and passed on by every instance's constructor.
    static const EntityDescription description{
        QStringLiteral("PNTemplate"),
        {{QStringLiteral("id"), AttributeType::uuid},
         {QStringLiteral("title"), AttributeType::string},
         {QStringLiteral("prompt"), AttributeType::string},
         {QStringLiteral("createdAt"), AttributeType::date}},
        {{QStringLiteral("createdAt"), false}},
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<PNTemplate>(); },
    };
    return description;
}
