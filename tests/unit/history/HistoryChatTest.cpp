/*
 * Checks the screen for one saved chat. The bubble texts and the date text are fixed when the
 * screen is built, and the date follows the locale's long date without the weekday plus its short
 * time. Deleting removes the record and reports it on a later event-loop turn, and a delete whose
 * save fails reports no deletion.
 */
#include "HistoryChat.h"
#include "HistoryTestSupport.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(HistoryChat, BubbleTextsAreTheStoredTextsOrDots) {
    HistoryStore store;
    const PNContentPtr full = store.add({QStringLiteral("**prompt**"), QStringLiteral("# answer")});
    // A record with no prompt and no response shows "..." in both bubbles and an empty date text.
    const PNContentPtr empty = store.add({std::nullopt, std::nullopt, false});
    store.save();
    HistoryChat shown(store.context(), full);
    EXPECT_EQ(shown.promptText(), QStringLiteral("**prompt**"));
    EXPECT_EQ(shown.responseText(), QStringLiteral("# answer"));
    HistoryChat bare(store.context(), empty);
    EXPECT_EQ(bare.promptText(), QStringLiteral("..."));
    EXPECT_EQ(bare.responseText(), QStringLiteral("..."));
    EXPECT_EQ(bare.dateText(), QString());

    // Taken once: a later change of the record does not change them.
    full->setPrompt(QStringLiteral("changed"));
    EXPECT_EQ(shown.promptText(), QStringLiteral("**prompt**"));
}

TEST(HistoryChat, DateIsLongDateAndShortTimeOfTheLocale) {
    const QDateTime date(QDate(2026, 3, 7), QTime(15, 4));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The weekday of the long format is left out; the time is the locale's short one ("3:04 PM").
    EXPECT_EQ(HistoryChat::dateText(date, us), QStringLiteral("March 7, 2026 ") + us.toString(QTime(15, 4), QLocale::ShortFormat));
    // German uses its own month name and word order with a 24-hour time.
    EXPECT_EQ(HistoryChat::dateText(date, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("7. März 2026 15:04"));
    EXPECT_EQ(HistoryChat::dateText(date, QLocale::c()), QStringLiteral("7 March 2026 15:04"));
    // A missing date gives an empty string whatever the locale.
    EXPECT_EQ(HistoryChat::dateText(std::nullopt, QLocale()), QString());
}

TEST(HistoryChat, DeleteRemovesTheRecordAndReportsOnTheNextTurn) {
    HistoryStore store;
    const PNContentPtr record = store.add({QStringLiteral("p"), QStringLiteral("r")});
    store.save();
    ConsoleLines console;
    HistoryChat chat(store.context(), record);
    QSignalSpy deleted(&chat, &HistoryChat::deleted);
    chat.deleteChat();
    // Nothing is printed during deleteChat itself; the console line and the deleted signal come
    // only on a later turn of the event loop.
    EXPECT_TRUE(console.lines().isEmpty());
    ASSERT_TRUE(deleted.wait(2000));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("\u2705 Deleted Chat")});
    // The row count is read straight from the database file, so it shows that the delete was saved
    // to disk.
    EXPECT_EQ(StoreFiles::sql(store.path, QStringLiteral("SELECT count(*) FROM PNContent")), QStringLiteral("0"));
}

TEST(HistoryChat, FailedDeleteIsNotReportedAsDeleted) {
    HistoryStore store;
    const PNContentPtr record = store.add({QStringLiteral("p"), QStringLiteral("r")});
    store.save();
    // Another connection holds the write lock, so the delete's save fails.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.path.toUtf8().constData(), &other), SQLITE_OK);
    // The store's index worker may hold the lock a moment after the save: wait for it first.
    sqlite3_busy_timeout(other, 5000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ConsoleLines console;
    HistoryChat chat(store.context(), record);
    QSignalSpy deleted(&chat, &HistoryChat::deleted);
    chat.deleteChat();
    // The 50 ms wait lets the deferred delete try its save while the other connection still holds
    // the lock.
    QTest::qWait(50);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failed delete emits no deleted signal, prints one line that is not the success line, and
    // leaves the row in place.
    EXPECT_EQ(deleted.count(), 0);
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_NE(console.lines().first(), QStringLiteral("\u2705 Deleted Chat"));
    EXPECT_EQ(StoreFiles::sql(store.path, QStringLiteral("SELECT count(*) FROM PNContent")), QStringLiteral("1"));
}

} // namespace
