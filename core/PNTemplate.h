#pragma once

#include "ManagedObject.h"

// One custom template: a title and the template text, blanks written as the placeholder token.
// Every attribute is optional; the picker lists templates newest first by createdAt.
//
//   auto item = PersistenceController::shared().viewContext().insert<PNTemplate>();
//   item->setTitle(QStringLiteral("Cover letter"));
class PNTemplate : public ManagedObject {
public:
    enum Attribute { idAttribute, titleAttribute, promptAttribute, createdAtAttribute };

    PNTemplate();
    static const EntityDescription& entity();

    std::optional<QUuid> id() const { return uuidValue(idAttribute); }
    void setId(const std::optional<QUuid>& id) { setUuidValue(idAttribute, id); }
    std::optional<QString> title() const { return stringValue(titleAttribute); }
    void setTitle(const std::optional<QString>& title) { setStringValue(titleAttribute, title); }
    std::optional<QString> prompt() const { return stringValue(promptAttribute); }
    void setPrompt(const std::optional<QString>& prompt) { setStringValue(promptAttribute, prompt); }
    std::optional<QDateTime> createdAt() const { return dateValue(createdAtAttribute); }
    void setCreatedAt(const std::optional<QDateTime>& createdAt) { setDateValue(createdAtAttribute, createdAt); }
};

using PNTemplatePtr = std::shared_ptr<PNTemplate>;
