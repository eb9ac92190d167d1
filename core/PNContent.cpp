#include "PNContent.h"

PNContent::PNContent() : ManagedObject(entity()) {}

const EntityDescription& PNContent::entity() {
    static const EntityDescription description{
        QStringLiteral("PNContent"),
        {{QStringLiteral("id"), AttributeType::uuid},
         {QStringLiteral("prompt"), AttributeType::string},
         {QStringLiteral("response"), AttributeType::string},
         {QStringLiteral("createdAt"), AttributeType::date}},
        {{QStringLiteral("createdAt"), false}},
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<PNContent>(); },
    };
    return description;
}
