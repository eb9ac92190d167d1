#pragma once

#include "ManagedObject.h"

// One saved chat: one prompt with its answer. Every attribute is optional; lists show records
// newest first by createdAt. Made and saved through the store's context:
//
//   auto record = PersistenceController::shared().viewContext().insert<PNContent>();
//   record->setId(QUuid::createUuid());
//   record->setCreatedAt(QDateTime::currentDateTime());
class PNContent : public ManagedObject {
public:
    enum Attribute { idAttribute, promptAttribute, responseAttribute, createdAtAttribute };

    PNContent();
    static const EntityDescription& entity();

    std::optional<QUuid> id() const { return uuidValue(idAttribute); }
    void setId(const std::optional<QUuid>& id) { setUuidValue(idAttribute, id); }
    std::optional<QString> prompt() const { return stringValue(promptAttribute); }
    void setPrompt(const std::optional<QString>& prompt) { setStringValue(promptAttribute, prompt); }
    std::optional<QString> response() const { return stringValue(responseAttribute); }
    void setResponse(const std::optional<QString>& response) { setStringValue(responseAttribute, response); }
    std::optional<QDateTime> createdAt() const { return dateValue(createdAtAttribute); }
    void setCreatedAt(const std::optional<QDateTime>& createdAt) { setDateValue(createdAtAttribute, createdAt); }
};

using PNContentPtr = std::shared_ptr<PNContent>;
