#pragma once

#include "ObjectContext.h"
#include "PNContent.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Deletes a saved chat through the context and saves at once. The outcome is handled on the next
// turn: "✅ Deleted Chat" and then onDeleted, or the error's description (the delete stays pending
// in the context, and nothing is reported as deleted).
void deleteSavedChat(ObjectContext& context, const PNContentPtr& record, QObject* receiver,
                     std::function<void()> onDeleted = {});

// One saved chat as the saved-chat screen shows it: the texts of its two bubbles and its date,
// taken once when the screen is made (later changes of the record do not change them).
class HistoryChat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history list for one of its rows.")
    Q_PROPERTY(QString dateText READ dateText CONSTANT)
    Q_PROPERTY(QString promptText READ promptText CONSTANT)
    Q_PROPERTY(QString responseText READ responseText CONSTANT)
public:
    HistoryChat(ObjectContext& context, PNContentPtr record, QObject* parent = nullptr);

    // The date in the user's locale, long date and short time; empty without a date.
    static QString dateText(const std::optional<QDateTime>& date, const QLocale& locale);

    QString dateText() const { return m_dateText; }
    QString promptText() const { return m_promptText; }
    QString responseText() const { return m_responseText; }
    const PNContentPtr& record() const { return m_record; }

    // Emits deleted() once the delete has been saved.
    Q_INVOKABLE void deleteChat();

Q_SIGNALS:
    void deleted();

private:
    ObjectContext& m_context;
    PNContentPtr m_record;
    QString m_dateText;
    QString m_promptText;
    QString m_responseText;
};
