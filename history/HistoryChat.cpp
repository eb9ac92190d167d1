/*
 * Builds the saved-chat screen's object from one record: the date, prompt and response texts are
 * read once in the constructor, with "..." for a missing text. The speech service is made only on
 * the first call to speech(), through the factory when one is set, and speechManagerChanged
 * announces it that one time. Deleting goes through deleteSavedChat, which saves at once and
 * reports the outcome on a later event-loop turn.
 */
#include "HistoryChat.h"

#include "Console.h"
#include "ThemeColor.h"
#include "UserDefaults.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

void deleteSavedChat(ObjectContext& context, const PNContentPtr& record, QObject* receiver,
                     std::function<void()> onDeleted) {
    if (!record)
        return;
    context.deleteObject(record);
    const std::optional<StoreError> error = context.save();
    // The outcome is reported through a zero-delay timer bound to the receiver, so it never runs
    // if the receiver is destroyed first; the error and the callback are captured by value.
    QTimer::singleShot(0, receiver, [error, onDeleted = std::move(onDeleted)] {
        if (error) {
            Console::print(error->description());
            return;
        }
        Console::print(QStringLiteral("\u2705 Deleted Chat"));
        if (onDeleted)
            onDeleted();
    });
}

HistoryChat::HistoryChat(ObjectContext& context, PNContentPtr record, QObject* parent)
    : QObject(parent), m_context(context), m_record(std::move(record)) {
    // The colour comes from the settings, so any change to the theme key re-notifies themeColor;
    // changes to other keys are ignored.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == ThemeColors::settingsKey)
            Q_EMIT themeColorChanged();
    });
    if (!m_record)
        return;
    m_dateText = dateText(m_record->createdAt(), QLocale());
    m_promptText = m_record->prompt().value_or(QStringLiteral("..."));
    m_responseText = m_record->response().value_or(QStringLiteral("..."));
}

QString HistoryChat::dateText(const std::optional<QDateTime>& date, const QLocale& locale) {
    if (!date || !date->isValid())
        return {};
    // The locale's long date without the weekday (month name, day and year), then the short time.
    static const QRegularExpression weekday(QStringLiteral("^dddd[,\\s]*|[,\\s]*dddd"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Strips "dddd" with the commas and spaces after it at the start, or before it elsewhere:
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy".
    format.remove(weekday);
    // The C locale's short time keeps the seconds; a short time is hours and minutes.
    const QString time = locale.language() == QLocale::C ? locale.toString(date->time(), QStringLiteral("HH:mm"))
                                                         : locale.toString(date->time(), QLocale::ShortFormat);
    return locale.toString(date->date(), format) + QLatin1Char(' ') + time;
}

SpeechManager* HistoryChat::speech() {
    if (!m_speechManager) {
        // The service is parented to this chat, so it lives as long as the screen's object.
        m_speechManager = m_speechFactory ? m_speechFactory(this) : new SpeechManager(this);
        Q_EMIT speechManagerChanged();
    }
    return m_speechManager;
}

int HistoryChat::themeColor() const { return int(ThemeColors::stored()); }

void HistoryChat::deleteChat() {
    deleteSavedChat(m_context, m_record, this, [this] { Q_EMIT deleted(); });
}
