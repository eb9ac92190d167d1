#include "Console.h"
#include "Secrets.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(Console, LinesReachTheSinkScrubbedOfSecrets) {
    QStringList lines;
    auto previous = Console::setSink([&](const QString& line) { lines << line; });
    Secrets::registerSecret(QStringLiteral("sk-test-0123456789abcdef"));
    Console::print(QStringLiteral("Received 401 with body: {\"key\":\"sk-test-0123456789abcdef\"}"));
    Console::print(QStringLiteral("✅ Saved Response"));
    Console::setSink(previous);

    ASSERT_EQ(lines.size(), 2);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-test-0123456789abcdef")));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Received 401 with body: ")));
    EXPECT_EQ(lines[1], QStringLiteral("✅ Saved Response"));
}
