#include "MarkdownBlockItem.h"

#include "DrawingStrips.h"
#include "MarkdownItem.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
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

QColor halfAlpha(QColor color) {
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

// The row's drawing: strip i covers device rows [i * kStripPixels, (i + 1) * kStripPixels) of the
// row; a strip far from the view has no image node.
class StripsNode : public QSGNode {
public:
    struct Strip {
        QSGImageNode* node = nullptr; // a child of this node
        int height = 0;               // device rows drawn
    };
    void drop(Strip& strip) {
        if (!strip.node)
            return;
        removeChildNode(strip.node);
        delete strip.node;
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

} // namespace

MarkdownBlockItem::MarkdownBlockItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    // What a read-only, wrapping TextEdit gives its document.
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    m_document.setDefaultTextOption(option);
}

MarkdownBlockItem::~MarkdownBlockItem() = default;

void MarkdownBlockItem::setView(MarkdownItem* view) {
    if (view == m_view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view) {
        auto relayoutFont = [this] { relayout(FontChange); };
        connect(view, &MarkdownItem::fontChanged, this, relayoutFont);
        connect(view, &MarkdownItem::monospaceFamilyChanged, this, relayoutFont);
        auto recolour = [this] {
            Q_EMIT colorChanged();
            repaint();
        };
        connect(view, &MarkdownItem::textColorChanged, this, recolour);
        connect(view, &MarkdownItem::secondaryColorChanged, this, recolour);
        connect(view, &MarkdownItem::codeBackgroundChanged, this, recolour);
        // Rows are as wide as their view.
        connect(view, &QQuickItem::widthChanged, this, [this] { setWidth(m_view->width()); });
        setWidth(view->width());
    }
    Q_EMIT viewChanged();
    relayout(FontChange);
}

void MarkdownBlockItem::setBlockType(int type) {
    setRowValue(m_row.type, BlockType(type), TextChange | FontChange);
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
    setRowValue(m_row.tight, tight, GeometryChange);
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
    QFont font;
    if (!m_view)
        return font;
    const QFont base = m_view->font();
    if (m_row.type == BlockType::codeBlock) {
        font.setFamily(m_view->monospaceFamily());
        font.setPixelSize(int(m_view->codePixelSize()));
        font.setWeight(QFont::Normal);
        return font;
    }
    font.setFamily(base.family());
    const int level = m_row.type == BlockType::heading ? m_row.headingLevel : 0;
    const qreal scale = level == 1 ? 1.5 : level == 2 ? 1.3 : level == 3 ? 1.15 : 1;
    font.setPixelSize(int(base.pixelSize() * scale));
    font.setWeight(m_row.type == BlockType::heading ? QFont::Bold : base.weight());
    return font;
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

// Changes made while the row is being made are laid out once, when it is complete.
void MarkdownBlockItem::relayout(int changes) {
    m_pending |= changes;
    if (!isComponentComplete() || !m_pending)
        return;
    const int pending = std::exchange(m_pending, 0);
    const qreal indent = m_row.quoteDepth * kQuoteIndent + m_row.listDepth * kListIndent;
    const bool code = m_row.type == BlockType::codeBlock;
    const qreal padX = code ? kCodePaddingX : 0;
    const qreal padY = code ? kCodePaddingY : 0;
    const qreal textWidth = std::max<qreal>(0, width() - indent - 2 * padX);
    if (pending & FontChange) {
        m_font = textFont();
        m_document.setDefaultFont(m_font);
    }
    qreal textHeight = 0;
    if (m_row.type == BlockType::rule) {
        m_document.clear();
        m_contentHeight = kRuleHeight;
    } else {
        if (pending & TextChange)
            m_document.setHtml(m_row.text);
        if (m_document.textWidth() != textWidth || (pending & (TextChange | FontChange)))
            m_document.setTextWidth(textWidth);
        const QFontMetricsF metrics(m_font);
        textHeight = m_document.isEmpty() ? std::ceil(metrics.height()) : m_document.size().height();
        m_contentHeight = textHeight + 2 * padY;
        m_firstBaseline = padY + metrics.ascent();
        const QTextBlock first = m_document.firstBlock();
        if (!m_document.isEmpty() && first.layout() && first.layout()->lineCount() > 0) {
            const QTextLine line = first.layout()->lineAt(0);
            m_firstBaseline =
                padY + m_document.documentLayout()->blockBoundingRect(first).top() + line.y() + line.ascent();
        }
    }
    m_textRect = QRectF(indent + padX, padY, textWidth, textHeight);
    setImplicitHeight(m_contentHeight + spaceBelow());
    if (m_selectable)
        m_selectable->setPosition(m_textRect.topLeft());
    Q_EMIT laidOut();
    repaint();
}

void MarkdownBlockItem::repaint() {
    m_damageTop = 0;
    update();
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
    context.clip = clip.translated(-m_textRect.topLeft());
    m_document.documentLayout()->draw(&painter, context);
}

// The part of the row to keep drawn: what the window shows of it through the nearest clipping
// ancestor (the chat's scroll view), and half of that view's height above and below, as the
// column keeps its rows.
QRectF MarkdownBlockItem::keptArea() const {
    QQuickItem* clip = window()->contentItem();
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        if (item->clip()) {
            clip = item;
            break;
        }
    }
    const QRectF view = mapRectFromItem(clip, clip->boundingRect());
    return view.adjusted(0, -view.height() / 2, 0, view.height() / 2);
}

QSGNode* MarkdownBlockItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* root = static_cast<StripsNode*>(oldNode);
    // A culled row keeps no image.
    const QSize logical(int(std::ceil(width())), int(std::ceil(m_contentHeight)));
    if (!isVisible() || logical.isEmpty() || !window()) {
        delete root;
        m_heldStrips = 0;
        m_heldBytes = 0;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize device(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
    if (!root) {
        root = new StripsNode;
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

    const QRectF kept = keptArea();
    const int keptTop = std::max(0, int(std::floor(kept.top() * ratio)));
    const int keptBottom = std::min(device.height(), int(std::ceil(kept.bottom() * ratio)));
    const int first = keptTop / kStripPixels;
    const int last = keptBottom <= keptTop ? first : (keptBottom - 1) / kStripPixels + 1;
    const int damage = std::isinf(m_damageTop) ? device.height() : std::max(0, int(std::floor(m_damageTop * ratio)));
    m_damageTop = kNoDamage;
    m_heldStrips = 0;
    m_heldBytes = 0;
    for (int i = 0; i < count; ++i) {
        StripsNode::Strip& strip = root->strips[std::size_t(i)];
        if (i < first || i >= last) {
            root->drop(strip);
            continue;
        }
        const int top = i * kStripPixels;
        const int height = std::min(kStripPixels, device.height() - top);
        const bool made = !strip.node;
        if (made) {
            strip.node = window()->createImageNode();
            strip.node->setFiltering(QSGTexture::Linear);
        } else if (strip.height == height && damage >= top + height) {
            ++m_heldStrips;
            m_heldBytes += qint64(device.width()) * height * 4;
            continue;
        }
        QImage image(QSize(device.width(), height), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // Strips meet on whole device pixels.
            const qreal offset = top / ratio;
            painter.translate(0, -offset);
            const QRectF clip(0, offset, logical.width(), height / ratio);
            painter.setClipRect(clip);
            paint(painter, clip);
        }
        QSGTexture* old = strip.node->texture();
        strip.node->setOwnsTexture(false);
        QSGTexture* texture = window()->createTextureFromImage(image);
        strip.node->setTexture(texture);
        strip.node->setOwnsTexture(true);
        delete old;
        strip.node->setSourceRect(QRectF(QPointF(), QSizeF(device.width(), height)));
        strip.node->setRect(QRectF(0, top / ratio, device.width() / ratio, height / ratio));
        strip.height = height;
        // In the scene only once it has its texture: the renderer looks at it when added.
        if (made)
            root->appendChildNode(strip.node);
        ++m_heldStrips;
        m_heldBytes += qint64(device.width()) * height * 4;
    }
    return root;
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
    return m_document.documentLayout()->anchorAt(QPointF(x, y) - m_textRect.topLeft());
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
