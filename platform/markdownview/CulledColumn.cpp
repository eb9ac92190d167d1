#include "CulledColumn.h"

#include <QQuickWindow>

CulledColumn::CulledColumn(QQuickItem* parent) : QQuickItem(parent) {
    // A column made with its parent is in its window before this constructor runs.
    connect(this, &QQuickItem::windowChanged, this, &CulledColumn::watchFrames);
    watchFrames(window());
}

void CulledColumn::watchFrames(QQuickWindow* window) {
    disconnect(m_frame);
    m_clip = nullptr;
    // Scrolling moves none of the children, so what is in sight is checked with every frame.
    if (window)
        m_frame = connect(window, &QQuickWindow::afterAnimating, this, &CulledColumn::cull);
}

void CulledColumn::setSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    Q_EMIT layoutChanged();
    polish();
}

void CulledColumn::setPadding(qreal padding) {
    if (qFuzzyCompare(padding, m_padding))
        return;
    m_padding = padding;
    Q_EMIT layoutChanged();
    polish();
}

void CulledColumn::itemChange(ItemChange change, const ItemChangeData& value) {
    switch (change) {
    case ItemChildAddedChange:
        connect(value.item, &QQuickItem::heightChanged, this, [this] { polish(); });
        polish();
        break;
    case ItemChildRemovedChange:
        disconnect(value.item, nullptr, this, nullptr);
        polish();
        break;
    case ItemParentHasChanged:
        m_clip = nullptr;
        break;
    case ItemVisibleHasChanged:
        // A column that comes back into sight shows the right children in that very frame.
        if (value.boolValue)
            cull();
        break;
    default:
        break;
    }
    QQuickItem::itemChange(change, value);
}

void CulledColumn::updatePolish() {
    qreal y = m_padding;
    bool first = true;
    const QList<QQuickItem*> children = childItems();
    for (QQuickItem* child : children) {
        child->setX(m_padding);
        const qreal height = child->height();
        if (height <= 0) {
            child->setY(y);
            continue;
        }
        if (!first)
            y += m_spacing;
        first = false;
        child->setY(y);
        y += height;
    }
    setImplicitHeight(y + m_padding);
    cull();
}

void CulledColumn::cull() {
    if (!isVisible())
        return;
    if (!m_clip) {
        for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
            if (item->clip()) {
                m_clip = item;
                break;
            }
        }
        if (!m_clip)
            return;
    }
    const QRectF area = mapRectFromItem(m_clip, m_clip->boundingRect());
    const qreal top = area.top() - area.height() / 2;
    const qreal bottom = area.bottom() + area.height() / 2;
    const QList<QQuickItem*> children = childItems();
    for (QQuickItem* child : children) {
        const qreal childTop = child->y();
        child->setVisible(childTop + child->height() >= top && childTop <= bottom);
    }
}
