#include "MarkdownItem.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An item in a shown window, its first text built longer than a refresh ago.
struct Shown {
    Shown() : item(window.contentItem()) {
        window.resize(400, 300);
        static_cast<QQmlParserStatus&>(item).componentComplete();
        window.show();
    }
    bool exposed() {
        const bool result = QTest::qWaitForWindowExposed(&window);
        QTest::qWait(50);
        frames.clear();
        return result;
    }
    QQuickWindow window;
    MarkdownItem item;
    QSignalSpy frames{&window, &QQuickWindow::frameSwapped};
};

TEST(MarkdownItem, RebuildsAtMostOncePerFrame) {
    Shown shown;
    ASSERT_TRUE(shown.exposed());
    QQuickWindow& window = shown.window;
    MarkdownItem& item = shown.item;
    QSignalSpy& frames = shown.frames;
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

TEST(MarkdownItem, RebuildsNoMoreOftenThanTheScreenRefreshesWhileFramesComeFaster) {
    Shown shown;
    ASSERT_TRUE(shown.exposed());
    QQuickWindow& window = shown.window;
    MarkdownItem& item = shown.item;
    QSignalSpy& frames = shown.frames;
    const int before = item.rebuildCount();
    QElapsedTimer elapsed;
    elapsed.start();
    QString text;
    while (elapsed.elapsed() < 300) {
        text += QStringLiteral("word ");
        item.setText(text);
        window.update();
        QTest::qWait(1);
    }
    const qint64 ms = elapsed.elapsed();
    const int rebuilds = item.rebuildCount() - before;
    // Two thirds of a refresh apart at the least.
    const qreal rate = window.screen()->refreshRate() >= 1 ? window.screen()->refreshRate() : 60;
    EXPECT_LE(rebuilds, int(ms / int(2 * 1000 / (3 * rate))) + 2) << frames.size() << " frames";
    EXPECT_GT(rebuilds, 0);
    // The last text is shown once the pieces stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.blocks()->blocks().value(0).text == text.trimmed(); }, 5000));
}

} // namespace
