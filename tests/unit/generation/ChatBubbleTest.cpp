/*
 * Checks that ChatBubble equality and qHash depend only on the identifier, so text and role play
 * no part and a QSet holds one bubble per identifier.
 */
#include "ChatBubble.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(ChatBubble, EqualByIdentifierAloneAndHashedAlike) {
    const QUuid id = QUuid::createUuid();
    const ChatBubble prompt(id, QStringLiteral("Write a haiku"), false);
    const ChatBubble sameIdOtherTextAndRole(id, QStringLiteral("An answer"), true);
    const ChatBubble sameTextOtherId(QUuid::createUuid(), QStringLiteral("Write a haiku"), false);

    EXPECT_TRUE(prompt == sameIdOtherTextAndRole);
    EXPECT_FALSE(prompt == sameTextOtherId);
    EXPECT_EQ(qHash(prompt), qHash(sameIdOtherTextAndRole));
    // The hashes must also match with an explicit seed.
    EXPECT_EQ(qHash(prompt, 7), qHash(sameIdOtherTextAndRole, 7));

    // A set keyed by bubbles keeps one entry per identifier, whatever the text says.
    QSet<ChatBubble> bubbles;
    bubbles.insert(prompt);
    bubbles.insert(sameIdOtherTextAndRole);
    bubbles.insert(sameTextOtherId);
    // There are three inserts but only two identifiers; the second insert matches the first.
    EXPECT_EQ(bubbles.size(), 2);
    EXPECT_TRUE(bubbles.contains(ChatBubble(id, QString(), true)));
}

} // namespace
