#pragma once

#include "ObjectContext.h"
#include "PNContent.h"
#include "SpeechManager.h"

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
    // The screen's speech service, shared by its two bubbles: none until the first Speak (the
    // engine can take seconds to start).
    Q_PROPERTY(QObject* speechManager READ speechManager NOTIFY speechManagerChanged)
    // The answer bubbles' colour, a ThemeColor case, as the settings hold it now.
    Q_PROPERTY(int themeColor READ themeColor NOTIFY themeColorChanged)
public:
    HistoryChat(ObjectContext& context, PNContentPtr record, QObject* parent = nullptr);

    // The date in the user's locale, long date and short time; empty without a date.
    static QString dateText(const std::optional<QDateTime>& date, const QLocale& locale);

    QString dateText() const { return m_dateText; }
    QString promptText() const { return m_promptText; }
    QString responseText() const { return m_responseText; }
    const PNContentPtr& record() const { return m_record; }
    SpeechManager* speechManager() const { return m_speechManager; }
    // The speech service, made now if there is none yet.
    SpeechManager* speech();
    // How the speech service is made (tests give one over a fake engine).
    using SpeechFactory = std::function<SpeechManager*(QObject* parent)>;
    void setSpeechFactory(SpeechFactory factory) { m_speechFactory = std::move(factory); }
    int themeColor() const;

    // Emits deleted() once the delete has been saved.
    Q_INVOKABLE void deleteChat();

Q_SIGNALS:
    void deleted();
    void themeColorChanged();
    void speechManagerChanged();

private:
    ObjectContext& m_context;
    PNContentPtr m_record;
    QString m_dateText;
    QString m_promptText;
    QString m_responseText;
    SpeechManager* m_speechManager = nullptr;
    SpeechFactory m_speechFactory;
};
