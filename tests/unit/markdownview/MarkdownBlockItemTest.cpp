#include "MarkdownBlockItem.h"
#include "MarkdownItem.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

// The pointer shows what a click would do: a pointing hand over a link, an I-beam over words, an
// arrow beside the text (over a list marker).
TEST(MarkdownBlockItem, PointerShapeFollowsWhatIsUnderIt) {
    QQuickWindow window;
    window.resize(400, 120);
    MarkdownItem view(window.contentItem());
    view.setWidth(400);
    MarkdownBlockItem row(window.contentItem());
    row.setView(&view);
    row.setListDepth(1);
    row.setListMarker(QStringLiteral("1."));
    row.setRichText(QStringLiteral("Words then <a href=\"https://example.com/\">a link</a> and more"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QRectF text = row.textRect();
    ASSERT_GT(text.x(), 0);
    const qreal y = text.center().y();
    qreal linkX = -1;
    for (qreal x = text.left(); x < text.right() && linkX < 0; x += 2) {
        if (!row.linkAt(x, y).isEmpty())
            linkX = x + 3;
    }
    ASSERT_GT(linkX, 0) << "no link found";

    const struct {
        qreal x;
        Qt::CursorShape shape;
    } cases[] = {
        {linkX, Qt::PointingHandCursor},
        {text.left() + 3, Qt::IBeamCursor},
        {text.left() / 2, Qt::ArrowCursor},
        {linkX, Qt::PointingHandCursor},
    };
    for (const auto& c : cases) {
        QTest::mouseMove(&window, QPoint(int(c.x), int(y)));
        // Hover reaches the item with the next frame.
        for (int i = 0; i < 40 && row.cursor().shape() != c.shape; ++i)
            QTest::qWait(20);
        EXPECT_EQ(row.cursor().shape(), c.shape) << "at x " << c.x;
    }
}
