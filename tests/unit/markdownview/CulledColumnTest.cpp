#include "CulledColumn.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// In a scrolling view the rows in sight are shown as it moves, before its frame: culled during the
// frame instead, the change asks the software render loop for a second frame after each step.
// A column in a scrolling view of 300 x 200, as in the chat.
struct ScrolledColumn {
    explicit ScrolledColumn(int contentHeight) {
        window.resize(300, 200);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nFlickable { width: 300; height: 200; clip: true; "
                                         "contentHeight: %1 }").arg(contentHeight).toUtf8(), {});
        flickable.reset(component.create());
        if (!flickable)
            return;
        qobject_cast<QQuickItem*>(flickable.get())->setParentItem(window.contentItem());
        column = new CulledColumn(flickable->property("contentItem").value<QQuickItem*>());
        column->setWidth(300);
    }
    QQuickWindow window;
    QQmlEngine engine;
    std::unique_ptr<QObject> flickable;
    CulledColumn* column = nullptr;
};

TEST(CulledColumn, AScrollingViewShowsTheRowsInSightBeforeItsFrame) {
    ScrolledColumn scrolled(2500);
    ASSERT_TRUE(scrolled.column);
    QQuickWindow& window = scrolled.window;
    QObject* flickable = scrolled.flickable.get();
    CulledColumn* column = scrolled.column;
    column->setPadding(10);
    column->setSpacing(5);
    QList<QQuickItem*> rows;
    for (int i = 0; i < 50; ++i) {
        auto* row = new QQuickItem(column);
        row->setSize({280, 40});
        rows.append(row);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(frames.wait(5000));
    ASSERT_TRUE(rows[0]->isVisible());
    ASSERT_FALSE(rows[30]->isVisible());

    flickable->setProperty("contentY", 1000);
    EXPECT_FALSE(rows[0]->isVisible());
    EXPECT_TRUE(rows[22]->isVisible()); // at 1,000: in sight
    EXPECT_TRUE(rows[19]->isVisible()); // within the half screen kept above
}

// A row that counts how often it is asked to draw.
class CountsDrawing : public QQuickItem {
public:
    explicit CountsDrawing(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }
    int draws = 0;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        ++draws;
        return old;
    }
};

// A tall row keeps drawn only the strips near the view, so it draws again in the frame the view
// moves; short rows and an idle view ask for nothing (no frame at all).
TEST(CulledColumn, TallRowsInSightDrawAgainWhenTheViewMovesAndOnlyThen) {
    ScrolledColumn scrolled(9000);
    ASSERT_TRUE(scrolled.column);
    QQuickWindow& window = scrolled.window;
    QObject* flickable = scrolled.flickable.get();
    CulledColumn* column = scrolled.column;
    QList<CountsDrawing*> rows;
    for (const qreal height : {40, 3000, 40, 3000, 40}) {
        auto* row = new CountsDrawing(column);
        row->setSize({300, height});
        rows.append(row);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(frames.wait(5000));
    QTest::qWait(50);
    auto draws = [&rows] {
        QList<int> counts;
        for (const CountsDrawing* row : rows)
            counts.append(row->draws);
        return counts;
    };
    const QList<int> before = draws();
    frames.clear();
    QTest::qWait(200);
    EXPECT_EQ(frames.count(), 0) << "an idle view drew";
    EXPECT_EQ(draws(), before);

    // At 1,000 the first tall row (40..3,040) fills the view; the other rows are culled.
    flickable->setProperty("contentY", 1000);
    ASSERT_TRUE(frames.wait(5000));
    QList<int> expected = before;
    expected[1] += 1;
    EXPECT_EQ(draws(), expected);
    flickable->setProperty("contentY", 1100);
    ASSERT_TRUE(frames.wait(5000));
    expected[1] += 1;
    EXPECT_EQ(draws(), expected);
    frames.clear();
    QTest::qWait(200);
    EXPECT_EQ(frames.count(), 0) << "the view drew while idle after moving";
}

// A row that lays itself out when shown, as text does.
class GrowsWhenShown : public QQuickItem {
public:
    using QQuickItem::QQuickItem;

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override {
        if (change == ItemVisibleHasChanged && value.boolValue)
            setHeight(70);
        QQuickItem::itemChange(change, value);
    }
};

// Every row where a plain column puts it, and shown exactly when within half a screen of what the
// 200 px viewport shows (the column at `columnY` under it).
void expectLaidOutAndCulled(const Stack& stack, qreal columnY, const char* step) {
    SCOPED_TRACE(step);
    qreal y = 10;
    bool any = false;
    const QList<QQuickItem*> rows = stack.column->childItems();
    for (int i = 0; i < rows.size(); ++i) {
        QQuickItem* row = rows[i];
        if (row->height() > 0 && any)
            y += 5;
        EXPECT_EQ(row->y(), y) << "row " << i;
        const qreal top = columnY + y;
        EXPECT_EQ(row->isVisible(), top + row->height() >= -100 && top <= 300) << "row " << i;
        if (row->height() > 0) {
            y += row->height();
            any = true;
        }
    }
    EXPECT_EQ(stack.column->implicitHeight(), y + 10);
}

TEST(CulledColumn, RowsAddedRemovedOrResizedAnywhereKeepTheStackAndWhatIsShown) {
    Stack stack;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack.window));
    ASSERT_TRUE(stack.frame());
    expectLaidOutAndCulled(stack, 0, "start");

    struct Step {
        const char* name;
        std::function<void(Stack&)> change;
        qreal columnY;
    };
    const Step steps[] = {
        {"a row above the viewport's end is removed", [](Stack& s) { delete s.rows.takeAt(2); }, 0},
        {"a row is inserted near the top",
         [](Stack& s) {
             auto* row = new QQuickItem(s.column);
             row->setSize({280, 60});
             row->stackBefore(s.rows[1]);
             s.rows.insert(1, row);
         },
         0},
        {"a row that takes its height when shown is inserted in sight",
         [](Stack& s) {
             auto* row = new GrowsWhenShown;
             row->setVisible(false);
             row->setSize({280, 10});
             row->setParentItem(s.column);
             row->stackBefore(s.rows[2]);
             s.rows.insert(2, row);
         },
         0},
        {"rows are appended far below", [](Stack& s) {
             for (int i = 0; i < 10; ++i) {
                 auto* row = new QQuickItem(s.column);
                 row->setSize({280, 30});
                 s.rows.append(row);
             }
         }, 0},
        {"scrolled to the end", [](Stack&) {}, -(10 + 50 * 45 + 10 * 35 - 200)},
        {"the last row grows", [](Stack& s) { s.rows.last()->setHeight(90); }, -(10 + 50 * 45 + 10 * 35 - 200)},
        {"a row far above grows and one shrinks to nothing",
         [](Stack& s) {
             s.rows[5]->setHeight(400);
             s.rows[6]->setHeight(0);
         },
         -(10 + 50 * 45 + 10 * 35 - 200)},
        {"the last rows are removed", [](Stack& s) {
             for (int i = 0; i < 4; ++i)
                 delete s.rows.takeLast();
         }, -1500},
        {"back to the top", [](Stack&) {}, 0},
    };
    for (const Step& step : steps) {
        step.change(stack);
        stack.column->setY(step.columnY);
        ASSERT_TRUE(stack.frame());
        expectLaidOutAndCulled(stack, step.columnY, step.name);
    }
}

} // namespace
