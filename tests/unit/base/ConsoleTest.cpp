/*
 * Checks that lines printed through Console reach an installed sink with registered keys removed.
 * Also checks that scrubbing keeps every key while threads register and scrub at the same time.
 * setSink returns the sink it replaces, which is put back afterwards.
 */
#include "Console.h"
#include "Secrets.h"

#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

TEST(Console, LinesReachTheSinkScrubbedOfSecrets) {
    QStringList lines;
    auto previous = Console::setSink([&](const QString& line) { lines << line; });
    // The line keeps its text up to the key, and a line holding no key arrives unchanged.
    Secrets::registerSecret(QStringLiteral("sk-test-0123456789abcdef"));
    Console::print(QStringLiteral("Received 401 with body: {\"key\":\"sk-test-0123456789abcdef\"}"));
    Console::print(QStringLiteral("✅ Saved Response"));
    Console::setSink(previous);

    ASSERT_EQ(lines.size(), 2);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-test-0123456789abcdef")));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Received 401 with body: ")));
    EXPECT_EQ(lines[1], QStringLiteral("✅ Saved Response"));
}

// Log lines are scrubbed on whatever thread prints them while keys are still being registered.
TEST(Secrets, ScrubbingOnManyThreadsWhileKeysAreRegisteredLosesNoKey) {
    const QString early = QStringLiteral("sk-early-key-0000000000");
    Secrets::registerSecret(early);
    std::atomic<bool> leaked{false};
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // Each reader scrubs the key registered before any thread started, so any pass that still
        // shows it marks a leak.
        readers.emplace_back([&] {
            while (writing.load())
                leaked = leaked || Secrets::scrub(QStringLiteral("key=") + early).contains(early);
        });
    }
    const auto registerMany = [](int first) {
        for (int i = first; i < first + 1000; ++i)
            Secrets::registerSecret(QStringLiteral("sk-thread-key-%1").arg(i, 6, 10, QLatin1Char('0')));
    };
    std::thread otherWriter(registerMany, 0);
    registerMany(1000);
    otherWriter.join();
    writing = false;
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_FALSE(leaked.load());
    // Each of the 2000 keys, padded to six digits as in sk-thread-key-001999, must then scrub to
    // exactly [redacted].
    for (int i = 0; i < 2000; ++i) {
        const QString key = QStringLiteral("sk-thread-key-%1").arg(i, 6, 10, QLatin1Char('0'));
        ASSERT_EQ(Secrets::scrub(key), QStringLiteral("[redacted]")) << key.toStdString();
    }
}
