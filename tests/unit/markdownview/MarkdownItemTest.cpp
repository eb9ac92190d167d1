#include "MarkdownItem.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MarkdownItem, RebuildsAtMostOncePerFrame) {
    QQuickWindow window;
    window.resize(400, 300);
    MarkdownItem item(window.contentItem());
    static_cast<QQmlParserStatus&>(item).componentComplete();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    const int before = item.rebuildCount();
    QString text;
    for (int i = 0; i < 500; ++i) {
        text += QStringLiteral("word ");
        item.setText(text);
    }
    // Nothing is rebuilt while the pieces arrive: only when the next frame is prepared.
    EXPECT_EQ(item.rebuildCount(), before);
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(item.rebuildCount(), before + 1);
    ASSERT_EQ(item.blocks()->rowCount(), 1);
    EXPECT_EQ(item.blocks()->blocks().first().text, text.trimmed());

    // No change, no rebuild.
    window.update();
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(item.rebuildCount(), before + 1);
}

} // namespace
