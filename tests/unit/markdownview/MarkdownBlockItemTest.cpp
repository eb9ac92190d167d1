#include "MarkdownBlockBuilder.h"
#include "MarkdownBlockItem.h"
#include "MarkdownDocument.h"
#include "MarkdownItem.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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

namespace {

MarkdownBlock lastRowOf(const QString& markdown) {
    const QList<MarkdownBlock> rows = MarkdownBlockBuilder::build(MarkdownDocument::parse(markdown).root(), {}).rows;
    return rows.isEmpty() ? MarkdownBlock{} : rows.last();
}

void give(MarkdownBlockItem& row, const MarkdownBlock& block) {
    row.setBlockType(int(block.type));
    row.setHeadingLevel(block.headingLevel);
    row.setListDepth(block.listDepth);
    row.setQuoteDepth(block.quoteDepth);
    row.setRichText(block.text);
}

// A row made as a view's list of rows makes it: its first text is laid out when it is complete.
std::unique_ptr<MarkdownBlockItem> makeRow(MarkdownItem& view, const MarkdownBlock& block) {
    auto row = std::make_unique<MarkdownBlockItem>();
    static_cast<QQmlParserStatus*>(row.get())->classBegin();
    row->setView(&view);
    give(*row, block);
    row->setParentItem(&view);
    static_cast<QQmlParserStatus*>(row.get())->componentComplete();
    return row;
}

} // namespace

// A row keeps the shaped glyphs of every block of its text for drawing, whichever way its text
// came: typed new, read from HTML, grown in place at its end (new lines of code, new table rows),
// a tail typed anew, a text laid out ahead and taken, a new font. A block that lost them would be
// shaped again by every strip drawn over it.
TEST(MarkdownBlockItem, KeepsShapedGlyphsOfEveryBlockAsItsTextGrows) {
    const struct {
        const char* name;
        const char* markdown;
    } cases[] = {
        {"paragraph", "A good plan is **small**, *repeatable* and easy to keep; `habits` beat ~~willpower~~. "
                      "See [the guide](https://example.com/guide) for more, and then some more words."},
        {"code", "```python\ndef plan(week):\n    for day in week:\n        if day.free:\n            day.add()\n"
                 "    return week\n```\n"},
        {"table", "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing | 90 |\n"
                  "| Tue | **Review** | 45 |\n| Wed | `Planning` | 30 |\n"},
        {"list item", "1. Pick **three** goals for the week, and write them where you will see them."},
    };
    QQuickWindow window;
    window.resize(400, 300);
    MarkdownItem view(window.contentItem());
    view.setWidth(400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString markdown = QString::fromUtf8(c.markdown);
        const std::unique_ptr<MarkdownBlockItem> made = makeRow(view, lastRowOf(markdown.left(3)));
        MarkdownBlockItem& row = *made;
        ASSERT_TRUE(row.keepsShapedGlyphs()) << "made";
        for (qsizetype length = 4; length <= markdown.size(); length += 3) {
            give(row, lastRowOf(markdown.left(length)));
            ASSERT_TRUE(row.keepsShapedGlyphs()) << "after " << length << " characters";
        }
        EXPECT_GT(row.textAppends(), 0) << "nothing was edited in place";

        QFont larger = view.font();
        larger.setPixelSize(larger.pixelSize() + 3);
        view.setFont(larger);
        EXPECT_TRUE(row.keepsShapedGlyphs()) << "after a new font";

        const MarkdownBlock whole = lastRowOf(markdown);
        ASSERT_TRUE(MarkdownBlockItem::layOutAhead(whole, view.font(), view.monospaceFamily(), view.width()));
        const std::unique_ptr<MarkdownBlockItem> taken = makeRow(view, whole);
        ASSERT_TRUE(taken->takenAhead());
        EXPECT_TRUE(taken->keepsShapedGlyphs()) << "taken laid out ahead";
    }
}
