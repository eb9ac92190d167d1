#include "CulledColumn.h"

#include "DrawingStrips.h"

#include <QQuickWindow>

#include <algorithm>

CulledColumn::CulledColumn(QQuickItem* parent) : QQuickItem(parent) {
    // The column's own height stays put; the stack's height is its implicit height. Qt walks every
    // child of an item whose size changes (for items watching the viewport), which a growing stack
    // would pay on every frame.
    setHeight(0);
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
    placeFrom(0);
}

void CulledColumn::setPadding(qreal padding) {
    if (qFuzzyCompare(padding, m_padding))
        return;
    m_padding = padding;
    Q_EMIT layoutChanged();
    placeFrom(0);
}

void CulledColumn::placeFrom(qsizetype index) {
    m_dirtyFrom = std::min(m_dirtyFrom, index);
    m_placePending = true;
    polish();
}

void CulledColumn::itemChange(ItemChange change, const ItemChangeData& value) {
    switch (change) {
    case ItemChildAddedChange: {
        QQuickItem* child = value.item;
        connect(child, &QQuickItem::heightChanged, this, [this, child] {
            // Children added, removed or restacked since the last placing are found by it.
            placeFrom(m_index.value(child, m_children.size()));
        });
        placeFrom(m_children.size());
        break;
    }
    case ItemChildRemovedChange:
        disconnect(value.item, nullptr, this, nullptr);
        m_index.remove(value.item);
        placeFrom(m_children.size());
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
    // The list shares the children's own list until they change (added, removed or restacked,
    // which has no notification): then only what follows the first difference is placed again.
    const QList<QQuickItem*> children = childItems();
    if (children.constData() != m_children.constData() || children.size() != m_children.size()) {
        const qsizetype common = std::min(children.size(), m_children.size());
        const auto differs = std::mismatch(children.cbegin(), children.cbegin() + common, m_children.cbegin()).first;
        m_dirtyFrom = std::min(m_dirtyFrom, qsizetype(differs - children.cbegin()));
        m_children = children;
    }
    const qsizetype count = m_children.size();
    const qsizetype from = std::min(m_dirtyFrom, count);
    // A child may change its height while this places (shown again, it lays its text out): that
    // asks for another placing, which must not be lost.
    m_dirtyFrom = count;
    m_placePending = false;
    m_ends.resize(count);
    m_shownFrom = std::min(m_shownFrom, count);
    m_shownTo = std::min(m_shownTo, count);
    // A stack holding nothing of height yet is at its padding; spacing goes only between children
    // of height.
    qreal y = from == 0 ? m_padding : m_ends[from - 1];
    for (qsizetype i = from; i < count; ++i) {
        QQuickItem* child = m_children[i];
        m_index[child] = i;
        child->setX(m_padding);
        const qreal height = child->height();
        if (height > 0 && y > m_padding)
            y += m_spacing;
        child->setY(y);
        if (height > 0)
            y += height;
        m_ends[i] = y;
        // What is placed again follows the shown range as it stands; cull() then moves the range.
        child->setVisible(i >= m_shownFrom && i < m_shownTo);
    }
    setImplicitHeight((count > 0 ? m_ends.last() : m_padding) + m_padding);
    m_movedFrom = std::min(m_movedFrom, from);
    cull();
}

void CulledColumn::cull() {
    if (!isVisible())
        return;
    // Until the pending placing runs, the list may hold children since removed; it culls when done.
    if (m_placePending)
        return;
    if (!m_clip) {
        for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
            if (item->clip()) {
                m_clip = item;
                break;
            }
        }
        // A scrolling view culls as it moves, before its frame: culling after the frame's polish
        // changes the scene again, and the software render loop then draws a second frame.
        disconnect(m_clipMoved);
        if (m_clip && m_clip->metaObject()->indexOfSignal("contentYChanged()") >= 0)
            m_clipMoved = connect(m_clip, SIGNAL(contentYChanged()), this, SLOT(cull()));
    }
    const qsizetype count = m_children.size();
    qsizetype shownFrom = 0;
    qsizetype shownTo = count;
    QQuickItem* viewport = m_clip ? m_clip.get() : window() ? window()->contentItem() : nullptr;
    const QRectF area = viewport ? mapRectFromItem(viewport, viewport->boundingRect()) : QRectF();
    if (m_clip) {
        const qreal top = area.top() - area.height() / 2;
        const qreal bottom = area.bottom() + area.height() / 2;
        // Children are in order of their places: the first that ends at the top or below it, and
        // the first that starts below the bottom.
        const auto begin = m_children.cbegin();
        const auto end = m_children.cend();
        const auto first = std::partition_point(begin, end, [top](const QQuickItem* child) {
            return child->y() + child->height() < top;
        });
        const auto last = std::partition_point(first, end, [bottom](const QQuickItem* child) {
            return child->y() <= bottom;
        });
        shownFrom = first - begin;
        shownTo = last - begin;
    }
    // Only children entering or leaving the range change.
    for (qsizetype i = m_shownFrom; i < m_shownTo; ++i) {
        if (i < shownFrom || i >= shownTo)
            m_children[i]->setVisible(false);
    }
    for (qsizetype i = shownFrom; i < shownTo; ++i) {
        if (i < m_shownFrom || i >= m_shownTo)
            m_children[i]->setVisible(true);
    }
    m_shownFrom = shownFrom;
    m_shownTo = shownTo;

    // Tall children draw the strips near the view: those the view or the placing moved draw again.
    const qsizetype movedFrom = area != m_lastArea ? 0 : m_movedFrom;
    m_lastArea = area;
    m_movedFrom = count;
    if (movedFrom >= shownTo || !window())
        return;
    const qreal strip = kStripPixels / window()->effectiveDevicePixelRatio();
    for (qsizetype i = std::max(shownFrom, movedFrom); i < shownTo; ++i) {
        if (m_children[i]->height() > strip)
            m_children[i]->update();
    }
}
