/*
 * Draws one block's HTML through its own QTextDocument, set up as a read-only wrapping TextEdit
 * sets up its document and laid out at the item's width. Changes to text, font and width gather as
 * flags in m_pending, and relayout applies them in one pass once the item is complete, then
 * updates implicit height, line count and first baseline; a change of colour or height only marks
 * the image dirty. updatePaintNode paints the document into a single texture whenever it is dirty.
 * A press makes the view's selectableText component over the block and forwards the gesture to it;
 * while that item exists the block draws nothing, and it is dropped once it has neither focus nor
 * a selection.
 */
#include "MarkdownBlockText.h"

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
#include <utility>

MarkdownBlockText::MarkdownBlockText(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::IBeamCursor);
    // What a read-only, wrapping TextEdit gives its document.
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    QTextOption option;
    // Long words with no break point are split anywhere rather than overflowing the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    m_document.setDefaultTextOption(option);
}

MarkdownBlockText::~MarkdownBlockText() = default;

void MarkdownBlockText::setView(MarkdownItem* view) {
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void MarkdownBlockText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    relayout(TextChange);
}

void MarkdownBlockText::setFont(const QFont& font) {
    if (font == m_font)
        return;
    m_font = font;
    Q_EMIT fontChanged();
    relayout(FontChange);
}

void MarkdownBlockText::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    // Colour changes only the painting, so no relayout is needed.
    m_imageDirty = true;
    update();
}

void MarkdownBlockText::componentComplete() {
    QQuickItem::componentComplete();
    // m_pending starts with all three flags, so this first pass sets font, HTML and width
    // together.
    relayout(0);
}

void MarkdownBlockText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        relayout(WidthChange);
    else if (newGeometry.height() != oldGeometry.height()) {
        m_imageDirty = true;
        update();
    }
}

// Changes made while the item is being created are laid out once, when it is complete.
void MarkdownBlockText::relayout(int changes) {
    m_pending |= changes;
    if (!isComponentComplete() || !m_pending)
        return;
    const int pending = std::exchange(m_pending, 0);
    if (pending & FontChange)
        m_document.setDefaultFont(m_font);
    if (pending & TextChange)
        m_document.setHtml(m_text);
    // Each of these changes the line breaks, so the document is laid out again at the current
    // width.
    if (pending & (WidthChange | TextChange | FontChange))
        m_document.setTextWidth(width());
    const bool empty = m_document.isEmpty();
    const QFontMetricsF metrics(m_font);
    // An empty block still takes one line of the font, rounded up: a line height of 17.3 gives 18.
    setImplicitHeight(empty ? std::ceil(metrics.height()) : m_document.size().height());
    m_lineCount = m_document.lineCount();
    // The font's ascent stands as the baseline when there is no laid-out first line.
    m_firstBaseline = metrics.ascent();
    const QTextBlock first = m_document.firstBlock();
    if (!empty && first.layout() && first.layout()->lineCount() > 0) {
        const QTextLine line = first.layout()->lineAt(0);
        m_firstBaseline = m_document.documentLayout()->blockBoundingRect(first).top() + line.y() + line.ascent();
    }
    Q_EMIT laidOut();
    m_imageDirty = true;
    update();
}

QSGNode* MarkdownBlockText::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    // A hidden block (culled, or under its selectable text) keeps no image.
    const QSize logical(int(std::ceil(width())), int(std::ceil(height())));
    // Deleting the old node and returning null frees its texture.
    if (!isVisible() || m_selectable || logical.isEmpty() || !window()) {
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (!node) {
        node = window()->createImageNode();
        m_imageDirty = true;
    }
    if (m_imageDirty) {
        m_imageDirty = false;
        const qreal ratio = window()->effectiveDevicePixelRatio();
        // Sized in device pixels: a logical 201 wide at ratio 1.5 becomes 302.
        QImage image(QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette.setColor(QPalette::Text, m_color);
            m_document.documentLayout()->draw(&painter, context);
        }
        QSGTexture* old = node->texture();
        // The old texture leaves the node's ownership before the new one is set and is deleted
        // here; the new texture is owned by the node.
        node->setOwnsTexture(false);
        QSGTexture* texture = window()->createTextureFromImage(image);
        node->setTexture(texture);
        node->setOwnsTexture(true);
        delete old;
        // The whole texture, in device pixels, is drawn into the logical rectangle, which scales
        // it by 1/ratio.
        node->setSourceRect(QRectF(QPointF(), texture->textureSize()));
        node->setFiltering(QSGTexture::Linear);
    }
    node->setRect(QRectF(QPointF(), QSizeF(logical)));
    return node;
}

void MarkdownBlockText::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemVisibleHasChanged) {
        // A culled block takes its selection and focus with it.
        if (!value.boolValue)
            dropSelectable();
        // Either way the paint node must be dropped or rebuilt.
        update();
    }
    QQuickItem::itemChange(change, value);
}

QString MarkdownBlockText::linkAt(qreal x, qreal y) const {
    // Document coordinates equal item coordinates: the margin is 0 and the document is drawn at
    // the origin.
    return m_document.documentLayout()->anchorAt(QPointF(x, y));
}

QQuickItem* MarkdownBlockText::makeSelectable() {
    if (m_selectable)
        return m_selectable;
    QQmlComponent* component = m_view ? m_view->selectableText() : nullptr;
    if (!component)
        return nullptr;
    QObject* object = component->createWithInitialProperties({{QStringLiteral("block"), QVariant::fromValue(this)}},
                                                             component->creationContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    // A component that yields no item leaves nothing behind.
    if (!item) {
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    item->setParentItem(this);
    m_selectable = item;
    // Connected by signature at run time, as the component's type is known only as a QQuickItem.
    connect(item, SIGNAL(activeFocusChanged(bool)), this, SLOT(releaseSelectableIfIdle()));
    connect(item, SIGNAL(selectedTextChanged()), this, SLOT(releaseSelectableIfIdle()));
    Q_EMIT selectableChanged();
    // Repaints so the block drops its image while the selectable text covers it.
    update();
    return item;
}

// Once the selectable text has neither focus nor a selection, the block draws itself again.
void MarkdownBlockText::releaseSelectableIfIdle() {
    if (m_selectable && !m_selectable->hasActiveFocus() && m_selectable->property("selectedText").toString().isEmpty())
        dropSelectable();
}

void MarkdownBlockText::dropSelectable() {
    if (!m_selectable)
        return;
    // Deleted later: this may run inside one of its own signals.
    m_selectable->setVisible(false);
    m_selectable->deleteLater();
    m_selectable = nullptr;
    Q_EMIT selectableChanged();
    update();
}

void MarkdownBlockText::forward(QMouseEvent* event) {
    if (!m_selectable)
        return;
    // Only the local position is mapped into the selectable text's coordinates; scene and global
    // positions stay the same.
    QMouseEvent copy(event->type(), m_selectable->mapFromItem(this, event->position()), event->scenePosition(),
                     event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                     event->pointingDevice());
    QCoreApplication::sendEvent(m_selectable, &copy);
    event->setAccepted(copy.isAccepted());
}

// The press that starts a selection (or clicks a link) goes to the selectable text made for it;
// this item keeps the grab and passes on the rest of the gesture.
void MarkdownBlockText::mousePressEvent(QMouseEvent* event) {
    if (!makeSelectable()) {
        // Ignored, so the press can reach items beneath.
        event->ignore();
        return;
    }
    forward(event);
    // Accepted whatever the selectable text did, so this item takes the grab and receives the
    // move, release and double-click events it forwards.
    event->accept();
}

void MarkdownBlockText::mouseMoveEvent(QMouseEvent* event) {
    forward(event);
}

void MarkdownBlockText::mouseReleaseEvent(QMouseEvent* event) {
    forward(event);
}

void MarkdownBlockText::mouseDoubleClickEvent(QMouseEvent* event) {
    forward(event);
}

void MarkdownBlockText::hoverMoveEvent(QHoverEvent* event) {
    const Qt::CursorShape shape = linkAt(event->position().x(), event->position().y()).isEmpty()
                                      ? Qt::IBeamCursor
                                      : Qt::PointingHandCursor;
    // The cursor is set only when its shape differs.
    if (cursor().shape() != shape)
        setCursor(shape);
    QQuickItem::hoverMoveEvent(event);
}
