#include "CulledColumn.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A clipping viewport of 200 px over a column of 50 rows of 40 px (2,000 px), like the chat.
struct Stack {
    Stack() {
        window.resize(300, 200);
        viewport = new QQuickItem(window.contentItem());
        viewport->setSize({300, 200});
        viewport->setClip(true);
        column = new CulledColumn(viewport);
        column->setWidth(300);
        column->setPadding(10);
        column->setSpacing(5);
        for (int i = 0; i < 50; ++i) {
            auto* row = new QQuickItem(column);
            row->setSize({280, 40});
            rows.append(row);
        }
        window.show();
    }
    bool frame() {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        return frames.wait(5000);
    }
    QQuickWindow window;
    QQuickItem* viewport = nullptr;
    CulledColumn* column = nullptr;
    QList<QQuickItem*> rows;
};

TEST(CulledColumn, StacksEveryRowAndFollowsHeightChanges) {
    Stack stack;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack.window));
    ASSERT_TRUE(stack.frame());
    EXPECT_EQ(stack.rows[0]->position(), QPointF(10, 10));
    EXPECT_EQ(stack.rows[1]->y(), 55);
    EXPECT_EQ(stack.rows[49]->y(), 10 + 49 * 45);
    EXPECT_EQ(stack.column->implicitHeight(), 10 + 50 * 40 + 49 * 5 + 10);

    // A row that grows moves only what follows it; a row of no height takes no spacing.
    stack.rows[3]->setHeight(100);
    stack.rows[10]->setHeight(0);
    ASSERT_TRUE(stack.frame());
    EXPECT_EQ(stack.rows[3]->y(), 10 + 3 * 45);
    EXPECT_EQ(stack.rows[4]->y(), 10 + 3 * 45 + 105);
    EXPECT_EQ(stack.rows[11]->y(), stack.rows[9]->y() + 45);
    EXPECT_EQ(stack.column->implicitHeight(), 10 + 49 * 40 + 60 + 48 * 5 + 10);
}

TEST(CulledColumn, OnlyRowsNearTheViewportAreShownAndAllKeepTheirPlace) {
    Stack stack;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack.window));
    ASSERT_TRUE(stack.frame());
    // The viewport shows 0..200; half a screen either way is kept: rows starting up to y 300.
    auto shownRows = [&stack] {
        QList<int> shown;
        for (int i = 0; i < stack.rows.size(); ++i) {
            if (stack.rows[i]->isVisible())
                shown.append(i);
        }
        return shown;
    };
    QList<int> expected;
    for (int i = 0; i < 50 && 10 + i * 45 <= 300; ++i)
        expected.append(i);
    EXPECT_EQ(shownRows(), expected);

    // Scrolling: the column moves under the viewport, the rows in sight follow within a frame.
    stack.column->setY(-1000);
    ASSERT_TRUE(stack.frame());
    const QList<int> shown = shownRows();
    ASSERT_FALSE(shown.isEmpty());
    for (int i : shown) {
        const qreal top = stack.rows[i]->y() - 1000;
        EXPECT_GE(top + 40, -100) << i;
        EXPECT_LE(top, 300) << i;
    }
    EXPECT_EQ(shown.first(), 19); // at 865, it ends at 905: inside the half screen kept above 1000
    EXPECT_FALSE(stack.rows[0]->isVisible());
    // Hidden rows keep their place and size.
    EXPECT_EQ(stack.rows[0]->y(), 10);
    EXPECT_EQ(stack.column->implicitHeight(), 10 + 50 * 40 + 49 * 5 + 10);
}

} // namespace
