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

QByteArrayList PNContent::searchIndexStatements() {
    // Each text ends with two marks, so that every character of it begins a trigram: a search of one
    // or two characters finds its candidates by the trigrams that begin with it.
    const QByteArray indexed =
        QByteArrayLiteral("unicode_lower(%1.prompt) || char(1, 1), unicode_lower(%1.response) || char(1, 1)");
    const QByteArray insertNew = "INSERT INTO PNContent_search (rowid, prompt, response) VALUES (new.pk, " +
                                 QByteArray(indexed).replace("%1", "new") + ");";
    // The index keeps no text, so a removal names the words it took in.
    const QByteArray removeOld =
        "INSERT INTO PNContent_search (PNContent_search, rowid, prompt, response) VALUES ('delete', old.pk, " +
        QByteArray(indexed).replace("%1", "old") + ");";
    return {
        // An index of an older form is built again.
        QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_insert"),
        QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_delete"),
        QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_update"),
        QByteArrayLiteral("DROP TABLE IF EXISTS PNContent_search"),
        QByteArrayLiteral("CREATE VIRTUAL TABLE PNContent_search USING fts5(prompt, response, content='', "
                          "detail=none, tokenize='trigram case_sensitive 1')"),
        "INSERT INTO PNContent_search (rowid, prompt, response) SELECT pk, " +
            QByteArray(indexed).replace("%1", "PNContent") + " FROM PNContent",
        "CREATE TRIGGER PNContent_search_insert AFTER INSERT ON PNContent BEGIN " + insertNew + " END",
        "CREATE TRIGGER PNContent_search_delete AFTER DELETE ON PNContent BEGIN " + removeOld + " END",
        "CREATE TRIGGER PNContent_search_update AFTER UPDATE OF prompt, response ON PNContent BEGIN " + removeOld +
            ' ' + insertNew + " END",
    };
}
