#include "MarkdownBlockItem.h"

#include "CulledColumn.h"
#include "DrawingStrips.h"
#include "MarkdownItem.h"
#include "RichTextAppend.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr qreal kQuoteIndent = 14;
constexpr qreal kListIndent = 26;
constexpr qreal kMarkerGap = 6;
constexpr qreal kCodePaddingX = 12;
constexpr qreal kCodePaddingY = 10;
constexpr qreal kCodeRadius = 8;
constexpr qreal kRuleHeight = 17;

constexpr qreal kNoDamage = std::numeric_limits<qreal>::infinity();
// Strips drawn ahead are drawn this many device rows at a time, so that a turn of drawing ahead
// stays short even where a strip of a long table takes tens of milliseconds.
constexpr int kAheadBand = 128;

// Strip images let go of (rows culled or scrolled away, strips drawn ahead and dropped) are kept
// a short while for the next strips drawn: a new image's pages are first faulted in and zeroed by
// the system, then cleared again by the drawing. At most kPoolBytes are kept, and all are let go
// of once none has been taken or given back for a few seconds (an answer streaming in takes and
// gives back all along: pages let go of meanwhile would be faulted in again). The GUI thread's
// only, so it needs no lock: a render loop that draws on a thread of its own makes and lets go of
// that thread's images as without a pool.
class StripImagePool {
public:
    // An image of `width` device pixels and at least `rows` rows, not much more (its pixels are old).
    QImage take(int width, int rows, qreal ratio) {
        if (onGuiThread()) {
            m_lastUse = std::chrono::steady_clock::now();
            const int most = rows + std::max(64, rows / 2);
            auto best = m_images.end();
            for (auto it = m_images.begin(); it != m_images.end(); ++it) {
                if (it->width() == width && it->height() >= rows && it->height() <= most
                    && (best == m_images.end() || it->height() < best->height()))
                    best = it;
            }
            if (best != m_images.end()) {
                QImage image = std::move(*best);
                m_images.erase(best);
                m_bytes -= image.sizeInBytes();
                image.setDevicePixelRatio(ratio);
                return image;
            }
        }
        QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        return image;
    }

    // Keeps `image` if nothing else holds its pixels (a texture showing it would).
    void giveBack(QImage&& image) {
        if (image.isNull() || !image.isDetached() || image.sizeInBytes() > kPoolBytes || !onGuiThread())
            return;
        m_bytes += image.sizeInBytes();
        m_images.push_back(std::move(image));
        while (m_bytes > kPoolBytes) {
            m_bytes -= m_images.front().sizeInBytes();
            m_images.erase(m_images.begin());
        }
        m_lastUse = std::chrono::steady_clock::now();
        if (!std::exchange(m_releaseScheduled, true))
            scheduleRelease(kKept);
    }

    // Lets go of every image kept now (the timer set finds nothing to let go of).
    void clear() {
        m_images.clear();
        m_bytes = 0;
    }
    qint64 bytes() const { return m_bytes; }

private:
    static constexpr qint64 kPoolBytes = 8 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kKept{3000};

    static bool onGuiThread() {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }
    void scheduleRelease(std::chrono::milliseconds after) {
        QTimer::singleShot(after, QCoreApplication::instance(), [this] { release(); });
    }
    void release() {
        const auto idle =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_lastUse);
        if (idle < kKept) {
            scheduleRelease(kKept - idle);
            return;
        }
        clear();
        m_releaseScheduled = false;
    }

    std::vector<QImage> m_images; // oldest first
    qint64 m_bytes = 0;
    bool m_releaseScheduled = false;
    std::chrono::steady_clock::time_point m_lastUse;
};

StripImagePool& stripImages() {
    static StripImagePool pool;
    return pool;
}

QColor halfAlpha(QColor color) {
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

// What a laid-out block of the document looks like, to tell which of its lines a new text keeps.
struct LineShape {
    int start = 0;
    int length = 0;
    QRectF rect;
    bool operator==(const LineShape&) const = default;
};

struct BlockShape {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QTextBlockFormat format;
    QRectF rect;
    QList<LineShape> lines;
};

LineShape lineShape(const QTextLine& line) {
    return {line.textStart(), line.textLength(), QRectF(line.x(), line.y(), line.naturalTextWidth(), line.height())};
}

// The shapes of the document's blocks from `first` on; their characters and formats only if
// `withText` (not needed where the edit tells which character it changed first).
QList<BlockShape> shapeOf(const QTextDocument& document, const QTextBlock& first, bool withText) {
    QList<BlockShape> shapes;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        BlockShape shape{withText ? block.text() : QString(),
                         withText ? block.textFormats() : QList<QTextLayout::FormatRange>(), block.blockFormat(),
                         layout->blockBoundingRect(block), {}};
        if (const QTextLayout* lines = block.layout()) {
            for (int i = 0; i < lines->lineCount(); ++i)
                shape.lines.append(lineShape(lines->lineAt(i)));
        }
        shapes.append(std::move(shape));
    }
    return shapes;
}

// The first character of `text` that differs from `before` in itself or its format (INT_MAX if none).
int firstDifference(const BlockShape& before, const QString& text, const QList<QTextLayout::FormatRange>& formats) {
    int same = 0;
    const int common = int(std::min(before.text.size(), text.size()));
    while (same < common && before.text[same] == text[same])
        ++same;
    int first = same == before.text.size() && same == text.size() ? INT_MAX : same;
    const qsizetype ranges = std::min(before.formats.size(), formats.size());
    for (qsizetype i = 0; i < std::max(before.formats.size(), formats.size()); ++i) {
        if (i < ranges && before.formats[i] == formats[i])
            continue;
        const int start = i >= ranges ? (i < formats.size() ? formats[i] : before.formats[i]).start
                                      : std::min(before.formats[i].start, formats[i].start);
        first = std::min(first, start);
        break;
    }
    return first;
}

// Where the document drawn as `before` first looks different now (in its coordinates; infinity if
// nowhere): the top of the first line that moved or changed, or that holds or ends just before a
// changed character (a character added can reshape the one before it, as Arabic letters join).
// `before` holds the blocks from block number `first` on; those above it are unchanged. An edit
// that knows its first changed character in that first block gives it as `changedFrom` (the
// characters and formats before it are the same), and `before` need not hold the text.
qreal firstChange(const QList<BlockShape>& before, const QTextDocument& document, int first, int changedFrom = -1) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    qsizetype index = 0;
    QTextBlock block = document.findBlockByNumber(first);
    for (; block.isValid() && index < before.size(); block = block.next(), ++index) {
        const BlockShape& old = before[index];
        const QRectF rect = layout->blockBoundingRect(block);
        const qreal top = std::min(old.rect.top(), rect.top());
        if (old.format != block.blockFormat() || old.rect.topLeft() != rect.topLeft() || old.rect.width() != rect.width())
            return top;
        const int first = index == 0 && changedFrom >= 0 ? changedFrom
                                                         : firstDifference(old, block.text(), block.textFormats());
        if (first == INT_MAX && old.rect == rect)
            continue;
        const QTextLayout* lines = block.layout();
        const int count = lines ? lines->lineCount() : 0;
        for (int i = 0; i < count; ++i) {
            const LineShape now = lineShape(lines->lineAt(i));
            if (i >= old.lines.size())
                return rect.top() + now.rect.top();
            if (now != old.lines[i] || (first != INT_MAX && now.start + now.length >= first))
                return std::min(old.rect.top() + old.lines[i].rect.top(), rect.top() + now.rect.top());
        }
        return count < old.lines.size() ? old.rect.top() + old.lines[count].rect.top() : top;
    }
    if (index < before.size())
        return before[index].rect.top();
    if (block.isValid())
        return layout->blockBoundingRect(block).top();
    return kNoDamage;
}

// Texts laid out ahead of being shown, most recent first (GUI thread only).
struct LaidOutText {
    QString html;
    QFont font;
    qreal textWidth = 0;
    std::unique_ptr<QTextDocument> document;

    bool matches(const QString& h, const QFont& f, qreal w) const {
        return html.size() == h.size() && textWidth == w && font == f && html == h;
    }
};
// About five answers of fifty blocks.
constexpr std::size_t kLaidOutCapacity = 256;

std::deque<LaidOutText>& laidOutTexts() {
    static std::deque<LaidOutText> texts;
    // Documents are let go with the application, not after it, when their fonts are gone.
    [[maybe_unused]] static const bool letGo = (qAddPostRoutine([] { texts.clear(); }), true);
    return texts;
}

} // namespace

// The row's drawing: strip i covers device rows [i * kStripPixels, (i + 1) * kStripPixels) of the
// row; a strip far from the view has no image node. A transform node (with no transform): the
// software renderer places a node added later under its parent's recorded place, which it records
// for transform nodes but not for plain ones.
class MarkdownStripsNode : public QSGTransformNode {
public:
    struct Strip {
        QSGImageNode* node = nullptr; // a child of this node
        int height = 0;               // device rows drawn
        QImage pixels;                // shared with the node's texture: drawn into again in place
        qint64 bytes = 0;
    };
    // Its images are given back once their textures are gone. Out of the scene first, as the base
    // class's destructor does, so the renderer is not told of each strip removed.
    ~MarkdownStripsNode() override {
        if (QSGNode* above = parent())
            above->removeChildNode(this);
        dropFrom(0);
    }
    void drop(Strip& strip) {
        if (strip.node) {
            removeChildNode(strip.node);
            delete strip.node;
        }
        stripImages().giveBack(std::move(strip.pixels));
        strip = {};
    }
    void dropFrom(std::size_t index) {
        for (std::size_t i = index; i < strips.size(); ++i)
            drop(strips[i]);
        strips.resize(std::min(strips.size(), index));
    }
    std::vector<Strip> strips;
    qreal ratio = 0;
    int width = 0;
};

MarkdownBlockItem::MarkdownBlockItem(QQuickItem* parent) : QQuickItem(parent), m_document(newDocument()) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    // Whatever laid the text out again changed what strips drawn ahead would show.
    connect(this, &MarkdownBlockItem::laidOut, this, &MarkdownBlockItem::dropReady);
}

MarkdownBlockItem::~MarkdownBlockItem() = default;

void MarkdownBlockItem::setView(MarkdownItem* view) {
    if (view == m_view)
        return;
    unfollowView();
    m_view = view;
    if (view) {
        auto relayoutFont = [this] { relayout(FontChange); };
        auto recolour = [this] {
            Q_EMIT colorChanged();
            repaint();
        };
        m_viewConnections = {
            connect(view, &MarkdownItem::fontChanged, this, relayoutFont),
            connect(view, &MarkdownItem::monospaceFamilyChanged, this, relayoutFont),
            connect(view, &MarkdownItem::textColorChanged, this, recolour),
            connect(view, &MarkdownItem::secondaryColorChanged, this, recolour),
            connect(view, &MarkdownItem::codeBackgroundChanged, this, recolour),
            // Rows are as wide as their view.
            connect(view, &QQuickItem::widthChanged, this, [this] { setWidth(m_view->width()); }),
            connect(view, &MarkdownItem::layoutReleased, this, [this] { relayout(0); }),
        };
        setWidth(view->width());
    }
    Q_EMIT viewChanged();
    relayout(FontChange);
}

void MarkdownBlockItem::unfollowView() {
    for (const QMetaObject::Connection& connection : std::as_const(m_viewConnections))
        disconnect(connection);
    m_viewConnections.clear();
}

void MarkdownBlockItem::setBlockType(int type) {
    const qreal spacing = spaceBelow();
    const qreal dropped = spaceDroppedWhenLast();
    setRowValue(m_row.type, BlockType(type), TextChange | FontChange);
    if (spacing != spaceBelow() || dropped != spaceDroppedWhenLast())
        Q_EMIT spacingChanged();
    const bool text = m_row.type != BlockType::rule;
    setAcceptedMouseButtons(text ? Qt::LeftButton : Qt::NoButton);
    setAcceptHoverEvents(text);
}

void MarkdownBlockItem::setRichText(const QString& text) {
    setRowValue(m_row.text, text, TextChange);
}

void MarkdownBlockItem::setHeadingLevel(int level) {
    setRowValue(m_row.headingLevel, level, FontChange);
}

void MarkdownBlockItem::setListDepth(int depth) {
    setRowValue(m_row.listDepth, depth, GeometryChange);
}

void MarkdownBlockItem::setQuoteDepth(int depth) {
    setRowValue(m_row.quoteDepth, depth, GeometryChange);
}

void MarkdownBlockItem::setListMarker(const QString& marker) {
    setRowValue(m_row.listMarker, marker, 0);
}

void MarkdownBlockItem::setTaskState(int state) {
    setRowValue(m_row.taskState, TaskState(state), 0);
}

void MarkdownBlockItem::setTight(bool tight) {
    const qreal spacing = spaceBelow();
    setRowValue(m_row.tight, tight, GeometryChange);
    if (spacing != spaceBelow())
        Q_EMIT spacingChanged();
}

QColor MarkdownBlockItem::color() const {
    return m_view ? m_view->textColor() : QColor(Qt::black);
}

QColor MarkdownBlockItem::backgroundColor() const {
    return m_view && m_row.type == BlockType::codeBlock ? m_view->codeBackground() : QColor(Qt::transparent);
}

QString MarkdownBlockItem::shownMarker() const {
    switch (m_row.taskState) {
    case TaskState::open:
        return QStringLiteral("\u2610");
    case TaskState::done:
        return QStringLiteral("\u2611");
    case TaskState::none:
        break;
    }
    return m_row.listMarker;
}

qreal MarkdownBlockItem::spaceBelow() const {
    if (m_row.type == BlockType::codeBlock)
        return 16;
    return m_row.tight ? 4 : 12;
}

// Code keeps its space below even last: it sets its background apart from what follows the answer.
qreal MarkdownBlockItem::spaceDroppedWhenLast() const {
    return m_row.type == BlockType::codeBlock ? 0 : spaceBelow();
}

// Headings are bold at 1.5, 1.3 and 1.15 em; code is monospaced at 0.85 em.
QFont MarkdownBlockItem::textFont() const {
    return m_view ? textFontFor(m_row, m_view->font(), m_view->monospaceFamily()) : QFont();
}

QFont MarkdownBlockItem::textFontFor(const MarkdownBlock& row, const QFont& base, const QString& monospaceFamily) {
    QFont font;
    if (row.type == BlockType::codeBlock) {
        font.setFamily(monospaceFamily);
        font.setPixelSize(int(MarkdownItem::codePixelSizeFor(base)));
        font.setWeight(QFont::Normal);
        return font;
    }
    font.setFamily(base.family());
    const int level = row.type == BlockType::heading ? row.headingLevel : 0;
    const qreal scale = level == 1 ? 1.5 : level == 2 ? 1.3 : level == 3 ? 1.15 : 1;
    font.setPixelSize(int(base.pixelSize() * scale));
    font.setWeight(row.type == BlockType::heading ? QFont::Bold : base.weight());
    return font;
}

qreal MarkdownBlockItem::textWidthFor(const MarkdownBlock& row, qreal width) {
    const qreal indent = row.quoteDepth * kQuoteIndent + row.listDepth * kListIndent;
    const qreal padX = row.type == BlockType::codeBlock ? kCodePaddingX : 0;
    return std::max<qreal>(0, width - indent - 2 * padX);
}

// What a read-only, wrapping TextEdit gives its document.
std::unique_ptr<QTextDocument> MarkdownBlockItem::newDocument() {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    document->setDefaultTextOption(option);
    // A row's text is drawn far more often than it is laid out (strips, bands, the line above
    // each), and a block's layout lets go of its shaped glyphs once laid out unless told to keep
    // them: each drawing would shape its lines again. Blocks are told as they come, before they
    // are laid out: the document tells of its whole text when its layout is made, and of each
    // change (or clear) before its layout hears of it.
    QTextDocument* text = document.get();
    QObject::connect(text, &QTextDocument::contentsChange, text, [text](int from, int, int added) {
        const QTextBlock last = text->findBlock(from + added);
        for (QTextBlock block = text->findBlock(from); block.isValid(); block = block.next()) {
            block.layout()->setCacheEnabled(true);
            if (block == last)
                break;
        }
    });
    return document;
}

bool MarkdownBlockItem::keepsShapedGlyphs() const {
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (!block.layout()->cacheEnabled())
            return false;
    }
    return true;
}

void MarkdownBlockItem::dropLaidOutAhead() {
    laidOutTexts().clear();
}

void MarkdownBlockItem::dropKeptStripImages() {
    stripImages().clear();
}

qint64 MarkdownBlockItem::keptStripImageBytes() {
    return stripImages().bytes();
}

bool MarkdownBlockItem::isLaidOutAhead(const MarkdownBlock& row, const QFont& font, const QString& monospaceFamily,
                                       qreal width, int copies) {
    if (row.type == BlockType::rule || row.text.isEmpty())
        return true;
    const QFont textFont = textFontFor(row, font, monospaceFamily);
    const qreal textWidth = textWidthFor(row, width);
    const std::deque<LaidOutText>& kept = laidOutTexts();
    return std::count_if(kept.cbegin(), kept.cend(), [&](const LaidOutText& t) {
               return t.matches(row.text, textFont, textWidth);
           }) >= copies;
}

bool MarkdownBlockItem::layOutAhead(const MarkdownBlock& row, const QFont& font, const QString& monospaceFamily,
                                    qreal width, int copies) {
    if (isLaidOutAhead(row, font, monospaceFamily, width, copies))
        return false;
    const QFont textFont = textFontFor(row, font, monospaceFamily);
    const qreal textWidth = textWidthFor(row, width);
    std::deque<LaidOutText>& kept = laidOutTexts();
    // In the order a row lays out a new text: font, width, text.
    std::unique_ptr<QTextDocument> document = newDocument();
    document->setDefaultFont(textFont);
    document->setTextWidth(textWidth);
    document->setHtml(row.text);
    document->size(); // lays it out
    kept.push_front({row.text, textFont, textWidth, std::move(document)});
    if (kept.size() > kLaidOutCapacity)
        kept.pop_back();
    return true;
}

std::unique_ptr<QTextDocument> MarkdownBlockItem::takeLaidOut(const QString& html, const QFont& font, qreal textWidth) {
    std::deque<LaidOutText>& kept = laidOutTexts();
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&](const LaidOutText& t) { return t.matches(html, font, textWidth); });
    if (it == kept.end())
        return nullptr;
    std::unique_ptr<QTextDocument> document = std::move(it->document);
    kept.erase(it);
    return document;
}

void MarkdownBlockItem::componentComplete() {
    QQuickItem::componentComplete();
    relayout(0);
}

void MarkdownBlockItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout(GeometryChange);
}

// Changes made while the row is being made, or while its view holds its layout, are laid out once,
// when it is complete or let go.
void MarkdownBlockItem::relayout(int changes) {
    m_pending |= changes;
    if (!isComponentComplete() || !m_pending || (m_view && m_view->isLayoutHeld()))
        return;
    const int pending = std::exchange(m_pending, 0);
    // A new text at the same width and style keeps the pixels of what it leaves as it was (an
    // answer streaming in grows at its end).
    const bool textOnly = pending == TextChange && m_row.type != BlockType::rule && !m_document->isEmpty();
    // Plain text typed at the end of a last line that holds some: the document takes it in place
    // and lays out only its last block again, instead of reading all the HTML anew.
    const QTextBlock lastBlock = m_document->lastBlock();
    const std::optional<QString> appended = textOnly && lastBlock.length() > 1
                                                ? richTextAppendedAtEnd(m_documentHtml, m_row.text)
                                                : std::nullopt;
    // Else an inline row whose end changed (a span opened or closed): its start is kept, and the
    // rest typed anew in the formats the HTML gives it.
    const std::optional<RichTextTail> tail = textOnly && !appended && m_document->blockCount() == 1
                                                 ? richTextTailReplaced(m_documentHtml, m_row.text)
                                                 : std::nullopt;
    // Else a table whose cells were typed into or that gained rows: edited in place.
    const std::optional<RichTextTableEdit> tableEdit = textOnly && !appended && !tail && m_row.type == BlockType::table
                                                           ? richTextTableGrown(m_documentHtml, m_row.text)
                                                           : std::nullopt;
    const int firstShaped = appended ? lastBlock.blockNumber() : 0;
    // Text typed at the end, or a tail replaced, changes nothing before its first character.
    const int changedFrom = appended ? lastBlock.length() - 1 : tail ? int(tail->kept.size()) : -1;
    const QList<BlockShape> before =
        textOnly ? shapeOf(*m_document, m_document->findBlockByNumber(firstShaped), changedFrom < 0)
                 : QList<BlockShape>();
    const qreal contentHeightBefore = m_contentHeight;
    if (pending & TextChange)
        m_changing = m_laidOut;
    m_laidOut = true;
    const qreal indent = m_row.quoteDepth * kQuoteIndent + m_row.listDepth * kListIndent;
    const bool code = m_row.type == BlockType::codeBlock;
    const qreal padX = code ? kCodePaddingX : 0;
    const qreal padY = code ? kCodePaddingY : 0;
    const qreal textWidth = textWidthFor(m_row, width());
    // Each of the font, the width and the text lays the document out again when set: a new text
    // goes in last, over an emptied document, so it is laid out once.
    const bool newText = (pending & TextChange) && !appended && !tail && !tableEdit;
    if (pending & FontChange)
        m_font = textFont();
    // A text laid out ahead, between frames, for this very font and width is taken as it is.
    std::unique_ptr<QTextDocument> ready =
        newText && m_row.type != BlockType::rule ? takeLaidOut(m_row.text, m_font, textWidth) : nullptr;
    const bool taken = ready != nullptr;
    if (pending & TextChange)
        m_takenAhead = taken;
    if (taken) {
        m_document = std::move(ready);
        m_documentHtml = m_row.text;
    } else {
        if (newText && ((pending & FontChange) || m_document->textWidth() != textWidth) && !m_document->isEmpty())
            m_document->clear();
        if (pending & FontChange)
            m_document->setDefaultFont(m_font);
    }
    ++m_layoutCount;
    qreal textHeight = 0;
    bool changeKnown = changedFrom >= 0;
    if (m_row.type == BlockType::rule) {
        m_document->clear();
        m_documentHtml.clear();
        m_contentHeight = kRuleHeight;
    } else {
        if (m_document->textWidth() != textWidth)
            m_document->setTextWidth(textWidth);
        if (appended) {
            // One edit: the cursor does not lay out the block to find its place first.
            QTextCursor end(m_document.get());
            end.beginEditBlock();
            end.movePosition(QTextCursor::End);
            end.insertText(*appended);
            end.endEditBlock();
            m_documentHtml = m_row.text;
            ++m_textAppends;
        } else if ((tail && replaceTail(*m_document, *tail)) || (tableEdit && applyTableEdit(*m_document, *tableEdit))) {
            m_documentHtml = m_row.text;
            ++m_textAppends;
        } else if ((pending & TextChange) && !taken) {
            // A new paragraph, heading or code is typed in its formats: reading HTML costs more.
            if (!typeInlineRichText(*m_document, m_row.text))
                m_document->setHtml(m_row.text);
            m_documentHtml = m_row.text;
            changeKnown = false;
        }
        const QFontMetricsF metrics(m_font);
        textHeight = m_document->isEmpty() ? std::ceil(metrics.height()) : m_document->size().height();
        m_contentHeight = textHeight + 2 * padY;
        m_firstBaseline = padY + metrics.ascent();
        const QTextBlock first = m_document->firstBlock();
        if (!m_document->isEmpty() && first.layout() && first.layout()->lineCount() > 0) {
            const QTextLine line = first.layout()->lineAt(0);
            m_firstBaseline =
                padY + m_document->documentLayout()->blockBoundingRect(first).top() + line.y() + line.ascent();
        }
    }
    m_textRect = QRectF(indent + padX, padY, textWidth, textHeight);
    setImplicitHeight(m_contentHeight + spaceBelow());
    if (m_selectable)
        m_selectable->setPosition(m_textRect.topLeft());
    Q_EMIT laidOut();
    // Its words change only with its text (a screen reader is told of each change).
    if (pending & TextChange) {
        QString words = m_document->toPlainText();
        if (words != m_plainText) {
            m_plainText = std::move(words);
            Q_EMIT plainTextChanged();
        }
    }
    if (!textOnly || m_document->isEmpty()) {
        repaint();
        return;
    }
    // The line above the first change is drawn again too, for what reaches over from it (table
    // borders, descenders); a code background's rounded bottom moves when the height changes.
    qreal damage = m_textRect.top() + firstChange(before, *m_document, firstShaped, changeKnown ? changedFrom : -1)
                   - QFontMetricsF(m_font).height();
    if (m_contentHeight != contentHeightBefore)
        damage = std::min(damage, std::min(m_contentHeight, contentHeightBefore) - kCodeRadius - 1);
    if (damage < m_damageTop) {
        m_damageTop = std::max<qreal>(0, damage);
        update();
    }
}

void MarkdownBlockItem::repaint() {
    m_damageTop = 0;
    dropReady();
    update();
}

void MarkdownBlockItem::dropReady() {
    for (ReadyStrip& strip : m_ready) {
        m_unshownRows += strip.drawn;
        stripImages().giveBack(std::move(strip.pixels));
    }
    m_ready.clear();
}

qint64 MarkdownBlockItem::readyStripBytes() const {
    qint64 bytes = 0;
    for (const ReadyStrip& strip : m_ready)
        bytes += strip.pixels.sizeInBytes();
    return bytes;
}

bool MarkdownBlockItem::drawAhead(const QRectF& area, const QDeadlineTimer& deadline) {
    const QSize logical(int(std::ceil(width())), int(std::ceil(m_contentHeight)));
    if (!window() || !m_view || !m_laidOut || logical.isEmpty() || area.isEmpty())
        return true;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize device(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
    const int top = std::max(0, int(std::floor(area.top() * ratio)));
    const int bottom = std::min(device.height(), int(std::ceil(area.bottom() * ratio)));
    if (bottom <= top)
        return true;
    for (int i = top / kStripPixels; i <= (bottom - 1) / kStripPixels; ++i) {
        // What the scene holds is drawn already (a culled row holds nothing).
        const bool deferred = m_deferred.contains(i);
        if (isVisible() && i >= m_heldFrom && i < m_heldTo && !deferred)
            continue;
        const int stripTop = i * kStripPixels;
        const int height = std::min(kStripPixels, device.height() - stripTop);
        auto ready = std::find_if(m_ready.begin(), m_ready.end(), [i](const ReadyStrip& strip) { return strip.index == i; });
        if (ready != m_ready.end() && (ready->height != height || ready->pixels.width() != device.width()
                                       || ready->pixels.devicePixelRatio() != ratio)) {
            m_unshownRows += ready->drawn;
            stripImages().giveBack(std::move(ready->pixels));
            ready = m_ready.erase(ready);
        }
        if (ready == m_ready.end()) {
            m_ready.push_back({i, height, 0, QImage()});
            ready = m_ready.end() - 1;
        }
        while (ready->drawn < height) {
            if (deadline.hasExpired())
                return false;
            const int to = std::min(height, ready->drawn + kAheadBand);
            ready->pixels = drawPixels(std::move(ready->pixels), stripTop, to, ready->drawn, height, ratio, device.width());
            m_drawnRows += to - ready->drawn;
            ready->drawn = to;
        }
        // A strip the scene waits for is handed over in the next frame.
        if (deferred && isVisible())
            update();
    }
    return true;
}

void MarkdownBlockItem::keepReadyWithin(const QList<QRectF>& areas) {
    if (m_ready.empty())
        return;
    const qreal ratio = m_ready.front().pixels.devicePixelRatio();
    std::erase_if(m_ready, [&](ReadyStrip& strip) {
        const qreal top = strip.index * kStripPixels / ratio;
        const qreal bottom = top + strip.height / ratio;
        const bool away = std::none_of(areas.cbegin(), areas.cend(), [&](const QRectF& area) {
            return !area.isEmpty() && area.top() < bottom && area.bottom() > top;
        });
        if (away) {
            m_unshownRows += strip.drawn;
            stripImages().giveBack(std::move(strip.pixels));
        }
        return away;
    });
}

// Draws what lies in `clip` (row coordinates); the text only while no selectable text is over it.
void MarkdownBlockItem::paint(QPainter& painter, const QRectF& clip) const {
    if (!m_view)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    const QColor secondary = halfAlpha(m_view->secondaryColor());
    for (int i = 0; i < m_row.quoteDepth; ++i) {
        painter.setBrush(secondary);
        painter.drawRoundedRect(QRectF(i * kQuoteIndent, 0, 3, m_contentHeight), 1.5, 1.5);
    }
    const qreal indent = m_row.quoteDepth * kQuoteIndent + m_row.listDepth * kListIndent;
    if (m_row.type == BlockType::rule) {
        painter.fillRect(QRectF(indent, 8, width() - indent, 1), secondary);
        return;
    }
    if (m_row.type == BlockType::codeBlock) {
        painter.setBrush(m_view->codeBackground());
        painter.drawRoundedRect(QRectF(indent, 0, width() - indent, m_contentHeight), kCodeRadius, kCodeRadius);
    }
    const QString marker = shownMarker();
    if (!marker.isEmpty()) {
        const QFont font = m_view->font();
        painter.setFont(font);
        painter.setPen(m_view->textColor());
        const qreal advance = QFontMetricsF(font).horizontalAdvance(marker);
        painter.drawText(QPointF(indent - kMarkerGap - advance, m_firstBaseline), marker);
    }
    if (m_selectable)
        return;
    painter.translate(m_textRect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_view->textColor());
    // The line just above the clip is drawn too, for what reaches down into it.
    context.clip = clip.translated(-m_textRect.topLeft()).adjusted(0, -QFontMetricsF(m_font).height(), 0, 0);
    m_document->documentLayout()->draw(&painter, context);
}

// What the window shows of the row through the nearest clipping ancestor (the chat's scroll view),
// in the row's coordinates; `clip` is set to that ancestor (null when none clips).
QRectF MarkdownBlockItem::shownArea(QQuickItem** clip) const {
    *clip = nullptr;
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        if (item->clip()) {
            *clip = item;
            break;
        }
    }
    QQuickItem* viewport = *clip ? *clip : window()->contentItem();
    return mapRectFromItem(viewport, viewport->boundingRect());
}

QSGNode* MarkdownBlockItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* root = static_cast<MarkdownStripsNode*>(oldNode);
    // A culled row keeps no image.
    const QSize logical(int(std::ceil(width())), int(std::ceil(m_contentHeight)));
    if (!isVisible() || logical.isEmpty() || !window()) {
        delete root;
        m_heldStrips = 0;
        m_heldBytes = 0;
        m_heldFrom = m_heldTo = 0;
        m_deferred.clear();
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize device(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
    if (!root) {
        root = new MarkdownStripsNode;
        m_damageTop = 0;
    }
    if (root->ratio != ratio || root->width != device.width()) {
        root->dropFrom(0);
        root->ratio = ratio;
        root->width = device.width();
    }
    const int count = (device.height() + kStripPixels - 1) / kStripPixels;
    root->dropFrom(std::size_t(count));
    root->strips.resize(std::size_t(count));

    // The part of the row to keep drawn: what the window shows of it, and half of that view's height
    // above and below, as the column keeps its rows. Strips of it out of sight with nothing drawn
    // yet are left to the column, which draws them ahead between frames: a jump (to an answer's end,
    // across a chat) would otherwise draw twice what it shows in its frame. The last row of a
    // growing stack is drawn here as it changes.
    QQuickItem* clip = nullptr;
    const QRectF shown = shownArea(&clip);
    const QRectF kept = shown.adjusted(0, -shown.height() / 2, 0, shown.height() / 2);
    auto* column = clip ? qobject_cast<CulledColumn*>(parentItem()) : nullptr;
    const bool mayDefer = column && column->mayDeferDrawingOf(this);
    m_deferred.clear();
    const int keptTop = std::max(0, int(std::floor(kept.top() * ratio)));
    const int keptBottom = std::min(device.height(), int(std::ceil(kept.bottom() * ratio)));
    const int first = keptTop / kStripPixels;
    const int last = keptBottom <= keptTop ? first : (keptBottom - 1) / kStripPixels + 1;
    const int damage = std::isinf(m_damageTop) ? device.height() : std::max(0, int(std::floor(m_damageTop * ratio)));
    m_damageTop = kNoDamage;
    m_heldStrips = 0;
    m_heldBytes = 0;
    m_heldFrom = first;
    m_heldTo = last;
    for (int i = 0; i < count; ++i) {
        MarkdownStripsNode::Strip& strip = root->strips[std::size_t(i)];
        if (i < first || i >= last) {
            root->drop(strip);
            continue;
        }
        const int top = i * kStripPixels;
        const int height = std::min(kStripPixels, device.height() - top);
        // Device rows of the strip drawn again: from the damage down, all where nothing is kept.
        int from = std::clamp(damage - top, 0, height);
        if (strip.node && strip.height != height)
            from = std::min(from, strip.height);
        if (!strip.node || (from > 0 && from < height && strip.pixels.isNull()))
            from = 0;
        // A strip drawn ahead is handed over, its rows not yet drawn drawn now.
        const auto ready =
            strip.node ? m_ready.end()
                       : std::find_if(m_ready.begin(), m_ready.end(), [i](const ReadyStrip& strip) { return strip.index == i; });
        if (ready != m_ready.end()) {
            QImage image = std::move(ready->pixels);
            const int drawn = ready->drawn;
            const bool fits = ready->height == height && image.width() == device.width() && image.devicePixelRatio() == ratio;
            m_ready.erase(ready);
            if (!fits)
                m_unshownRows += drawn;
            if (fits) {
                if (drawn < height) {
                    image = drawPixels(std::move(image), top, height, drawn, height, ratio, device.width());
                    m_drawnRows += height - drawn;
                }
                showStrip(root, std::size_t(i), std::move(image), top, height);
                ++m_heldStrips;
                m_heldBytes += strip.bytes;
                continue;
            }
            stripImages().giveBack(std::move(image));
        }
        const bool outOfSight = (top + height) / ratio <= shown.top() || top / ratio >= shown.bottom();
        if (!strip.node && mayDefer && outOfSight) {
            m_deferred.append(i);
            continue;
        }
        if (!strip.node || from < height)
            drawStrip(root, std::size_t(i), top, height, from);
        ++m_heldStrips;
        m_heldBytes += strip.bytes;
    }
    // The sync may run on the render thread, the GUI thread waiting: the column hears of it after.
    if (!m_deferred.isEmpty()) {
        QMetaObject::invokeMethod(
            column, [column = QPointer<CulledColumn>(column), self = QPointer<MarkdownBlockItem>(this)] {
                if (column && self)
                    column->drawDeferred(self);
            },
            Qt::QueuedConnection);
    }
    return root;
}

// Draws device rows [from, height) of the strip at device row `top` of the row, over the pixels it
// keeps above `from`. A row that changes keeps its pixels, with room to grow, and draws into them in
// place.
void MarkdownBlockItem::drawStrip(MarkdownStripsNode* root, std::size_t index, int top, int height, int from) {
    MarkdownStripsNode::Strip& strip = root->strips[index];
    QImage image = std::exchange(strip.pixels, QImage());
    // The node's texture shares the kept pixels: it goes first, or drawing would copy them. The
    // node keeps a stand-in meanwhile (it must always have a texture).
    QSGTexture* standIn = nullptr;
    if (strip.node) {
        QSGTexture* old = strip.node->texture();
        strip.node->setOwnsTexture(false);
        standIn = window()->createTextureFromImage(QImage(1, 1, QImage::Format_ARGB32_Premultiplied));
        strip.node->setTexture(standIn);
        delete old;
    }
    const int room = m_changing ? std::min(kStripPixels, height + std::max(64, height / 2)) : height;
    image = drawPixels(std::move(image), top, height, from, room, root->ratio, root->width);
    m_drawnRows += height - from;
    showStrip(root, index, std::move(image), top, height);
    delete standIn;
}

// Device rows [from, to) of the strip at device row `top`, drawn into `image` (made `room` rows tall
// when it has too few), whose rows above `from` are kept.
QImage MarkdownBlockItem::drawPixels(QImage image, int top, int to, int from, int room, qreal ratio, int width) {
    if (image.height() < to || image.width() != width || image.devicePixelRatio() != ratio) {
        QImage grown = stripImages().take(width, std::max(room, to), ratio);
        if (from > 0)
            std::memcpy(grown.bits(), image.constBits(), std::size_t(from) * std::size_t(image.bytesPerLine()));
        stripImages().giveBack(std::move(image));
        image = std::move(grown);
    }
    std::memset(image.scanLine(from), 0, std::size_t(to - from) * std::size_t(image.bytesPerLine()));
    QPainter painter(&image);
    // Strips meet on whole device pixels.
    const qreal offset = top / ratio;
    painter.translate(0, -offset);
    const QRectF clip(0, (top + from) / ratio, width / ratio, (to - from) / ratio);
    painter.setClipRect(clip);
    paint(painter, clip);
    painter.end();
    return image;
}

// Puts the strip's drawn pixels in the scene.
void MarkdownBlockItem::showStrip(MarkdownStripsNode* root, std::size_t index, QImage image, int top, int height) {
    MarkdownStripsNode::Strip& strip = root->strips[index];
    const qreal ratio = root->ratio;
    const int width = root->width;
    const bool made = !strip.node;
    if (made) {
        strip.node = window()->createImageNode();
        // Drawn at its own size: nearest gives the same pixels (sharper at half-pixel positions),
        // and keeps the software renderer off its threaded smooth-scaling path for tall strips.
        strip.node->setFiltering(QSGTexture::Nearest);
    }
    strip.node->setTexture(window()->createTextureFromImage(image));
    strip.node->setOwnsTexture(true);
    strip.node->setSourceRect(QRectF(0, 0, width, height));
    strip.node->setRect(QRectF(0, top / ratio, width / ratio, height / ratio));
    strip.height = height;
    strip.bytes = image.sizeInBytes();
    strip.pixels = std::move(image);
    // In the scene only once it has its texture: the renderer looks at it when added.
    if (made)
        root->appendChildNode(strip.node);
}

void MarkdownBlockItem::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemVisibleHasChanged) {
        // A culled row takes its selection and focus with it.
        if (!value.boolValue)
            dropSelectable();
        update();
    }
    QQuickItem::itemChange(change, value);
}

QString MarkdownBlockItem::linkAt(qreal x, qreal y) const {
    if (m_row.type == BlockType::rule || !m_textRect.contains(x, y))
        return {};
    return m_document->documentLayout()->anchorAt(QPointF(x, y) - m_textRect.topLeft());
}

QQuickItem* MarkdownBlockItem::makeSelectable() {
    if (m_selectable || m_row.type == BlockType::rule)
        return m_selectable;
    QQmlComponent* component = m_view ? m_view->selectableText() : nullptr;
    if (!component)
        return nullptr;
    QObject* object = component->createWithInitialProperties({{QStringLiteral("block"), QVariant::fromValue(this)}},
                                                             component->creationContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    item->setParentItem(this);
    item->setPosition(m_textRect.topLeft());
    m_selectable = item;
    connect(item, SIGNAL(activeFocusChanged(bool)), this, SLOT(releaseSelectableIfIdle()));
    connect(item, SIGNAL(selectedTextChanged()), this, SLOT(releaseSelectableIfIdle()));
    Q_EMIT selectableChanged();
    repaint();
    return item;
}

// Once the selectable text has neither focus nor a selection, the row draws itself again.
void MarkdownBlockItem::releaseSelectableIfIdle() {
    if (m_selectable && !m_selectable->hasActiveFocus() && m_selectable->property("selectedText").toString().isEmpty())
        dropSelectable();
}

void MarkdownBlockItem::dropSelectable() {
    if (!m_selectable)
        return;
    // Deleted later: this may run inside one of its own signals. Its focus goes now (a hidden item
    // keeps it in Qt 6.4), so no key reaches it meanwhile; losing it calls this again.
    QQuickItem* selectable = m_selectable;
    m_selectable = nullptr;
    selectable->setFocus(false);
    selectable->setVisible(false);
    selectable->deleteLater();
    Q_EMIT selectableChanged();
    repaint();
}

void MarkdownBlockItem::forward(QMouseEvent* event) {
    if (!m_selectable)
        return;
    QMouseEvent copy(event->type(), m_selectable->mapFromItem(this, event->position()), event->scenePosition(),
                     event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                     event->pointingDevice());
    QCoreApplication::sendEvent(m_selectable, &copy);
    event->setAccepted(copy.isAccepted());
}

// The press that starts a selection (or clicks a link) goes to the selectable text made for it;
// this item keeps the grab and passes on the rest of the gesture.
void MarkdownBlockItem::mousePressEvent(QMouseEvent* event) {
    if (!m_textRect.contains(event->position()) || !makeSelectable()) {
        event->ignore();
        return;
    }
    forward(event);
    event->accept();
}

void MarkdownBlockItem::mouseMoveEvent(QMouseEvent* event) {
    forward(event);
}

void MarkdownBlockItem::mouseReleaseEvent(QMouseEvent* event) {
    forward(event);
}

void MarkdownBlockItem::mouseDoubleClickEvent(QMouseEvent* event) {
    forward(event);
}

void MarkdownBlockItem::hoverMoveEvent(QHoverEvent* event) {
    const QPointF at = event->position();
    const Qt::CursorShape shape = !m_textRect.contains(at)            ? Qt::ArrowCursor
                                  : linkAt(at.x(), at.y()).isEmpty() ? Qt::IBeamCursor
                                                                      : Qt::PointingHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
    QQuickItem::hoverMoveEvent(event);
}
