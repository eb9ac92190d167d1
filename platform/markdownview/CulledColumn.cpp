#include "CulledColumn.h"

#include "DrawingStrips.h"
#include "FrameTurns.h"
#include "MarkdownBlockItem.h"
#include "MarkdownItem.h"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// A turn of drawing ahead is this long at most (and one band of a strip over), so that a step of
// the user's waits for it at most about that long.
constexpr int kAheadTurnMs = 2;

// The columns that may have something to draw ahead, served in turns between frames in the order
// they asked.
struct AheadTurns {
    static void want(CulledColumn* column) {
        if (!waiting().contains(column))
            waiting().append(column);
        FrameTurns::want(column->window(), &AheadTurns::turn, kAheadTurnMs);
    }
    static int turn(const QDeadlineTimer& deadline) {
        const QList<QPointer<CulledColumn>> columns = std::exchange(waiting(), {});
        QList<QPointer<CulledColumn>> undone;
        for (const QPointer<CulledColumn>& column : columns) {
            // Those not served in time, or not done, come first in the next turn.
            if (column && (deadline.hasExpired() || !column->drawAhead(deadline)))
                undone.append(column);
        }
        for (const QPointer<CulledColumn>& column : std::as_const(waiting())) {
            if (!undone.contains(column))
                undone.append(column);
        }
        waiting() = undone;
        return waiting().isEmpty() ? -1 : 0;
    }
    static QList<QPointer<CulledColumn>>& waiting() {
        static QList<QPointer<CulledColumn>> columns;
        return columns;
    }
};

} // namespace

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
        // A column that comes back into sight shows the right children in that very frame; one
        // that goes keeps nothing drawn ahead.
        if (value.boolValue) {
            cull();
        } else {
            keepReadyWithin({});
            m_aheadDone = false;
        }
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
    const qreal endBefore = implicitHeight();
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
    // Rows added at the end or the last rows grown: an answer streaming in.
    if (from > 0 && from >= count - 2 && implicitHeight() > endBefore)
        m_growing = true;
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

    // Moves under a pixel are the view rounding its place, not the view moving.
    if (!m_lastArea.isNull() && std::abs(area.top() - m_lastArea.top()) >= 1) {
        m_direction = area.top() > m_lastArea.top() ? 1 : -1;
        const qreal end = m_ends.isEmpty() ? 0 : m_ends.last();
        if (m_direction < 0)
            m_growing = false;
        if (m_direction < 0 || !m_growing || area.bottom() < end - area.height() / 2) {
            m_jumpEnd = m_jumpGrowth = -1;
        } else if (m_jumpEnd < 0 || end - m_jumpEnd > area.height() / 2) {
            // The view jumped to the growing end: the end will likely move as far again before the
            // view next jumps to it.
            m_jumpGrowth = m_jumpEnd < 0 ? -1 : end - m_jumpEnd;
            m_jumpEnd = end;
            m_jumpBelow = area.bottom() - end;
        } else {
            // The small moves that settle a jump.
            m_jumpBelow = area.bottom() - m_jumpEnd;
        }
    }
    // A turn is wanted when the view or the rows moved, or the last turn left work undone.
    if (m_clip && (area != m_lastArea || m_movedFrom < count || !m_aheadDone)) {
        m_aheadDone = false;
        AheadTurns::want(this);
    }

    // Tall children draw the strips near the view: those the view or the placing moved draw again.
    const qsizetype movedFrom = area != m_lastArea ? 0 : m_movedFrom;
    m_lastArea = area;
    m_movedFrom = count;
    if (movedFrom >= shownTo || !window())
        return;
    const qreal strip = kStripPixels / window()->effectiveDevicePixelRatio();
    for (qsizetype i = std::max(shownFrom, movedFrom); i < shownTo; ++i) {
        QQuickItem* child = m_children[i];
        auto* block = qobject_cast<MarkdownBlockItem*>(child);
        if (child->height() > strip || (block && block->hasDeferredStrips()))
            child->update();
    }
}

bool CulledColumn::mayDeferDrawingOf(const QQuickItem* child) const {
    return m_clip && !(m_growing && !m_children.isEmpty() && m_children.last() == child);
}

void CulledColumn::drawDeferred(MarkdownBlockItem* child) {
    if (!m_deferred.contains(child))
        m_deferred.append(child);
    m_aheadDone = false;
    AheadTurns::want(this);
}

// In the column's coordinates: half a view beyond what is kept (`kept`, half a view either side of
// the view) in the direction the view last moved (either way before it moved), and while the stack
// grows at its end, what the view will keep once it shows that end.
QList<QRectF> CulledColumn::aheadAreas(const QRectF& kept) const {
    const qreal depth = kept.height() / 4;
    QList<QRectF> areas;
    // A view that follows a growing end moves next to where the end will be (below).
    const bool following = m_growing && m_jumpGrowth > 0;
    if (m_direction >= 0 && !following)
        areas.append(QRectF(kept.left(), kept.bottom(), kept.width(), depth));
    if (m_direction <= 0)
        areas.append(QRectF(kept.left(), kept.top() - depth, kept.width(), depth));
    const qreal end = m_ends.isEmpty() ? 0 : m_ends.last();
    if (m_growing && end > kept.bottom()) {
        // Rows that the end will have left behind by the next jump are not drawn: they would be let
        // go unshown. Should the jump come sooner, its frame draws what it keeps and was not drawn.
        qreal top = std::max(kept.bottom(), end - 3 * depth);
        if (following)
            top = std::max(top, m_jumpEnd + m_jumpGrowth + m_jumpBelow - 3 * depth);
        if (top < end)
            areas.append(QRectF(kept.left(), top, kept.width(), end - top));
    }
    return areas;
}

bool CulledColumn::drawAhead(const QDeadlineTimer& deadline) {
    if (!isVisible() || !m_clip || !window() || !window()->isExposed()) {
        keepReadyWithin({});
        return true;
    }
    // The children's places are known once the pending placing has run; it asks for a turn then.
    if (m_placePending)
        return true;
    const QRectF view = mapRectFromItem(m_clip, m_clip->boundingRect());
    const QRectF kept = view.adjusted(0, -view.height() / 2, 0, view.height() / 2);
    const QList<QRectF> areas = aheadAreas(kept);
    keepReadyWithin(QList<QRectF>(areas) << kept);
    // First what shown rows left out of sight in their frame: nearest the view.
    while (!m_deferred.isEmpty()) {
        MarkdownBlockItem* block = m_deferred.first();
        if (block && block->parentItem() == this && block->isVisible() && block->hasDeferredStrips()) {
            const bool done = block->drawAhead(kept.translated(-block->position()), deadline);
            if (block->readyStripCount() > 0 && !m_ready.contains(block))
                m_ready.append(block);
            if (!done)
                return false;
        }
        m_deferred.removeFirst();
    }
    // The last row of a growing stack still changes: it is drawn when shown.
    const auto end = m_growing && !m_children.isEmpty() ? m_children.cend() - 1 : m_children.cend();
    for (const QRectF& area : areas) {
        const auto first = std::partition_point(m_children.cbegin(), end, [&area](const QQuickItem* child) {
            return child->y() + child->height() <= area.top();
        });
        for (auto it = first; it < end && (*it)->y() < area.bottom(); ++it) {
            auto* block = qobject_cast<MarkdownBlockItem*>(*it);
            if (!block)
                continue;
            const bool done = block->drawAhead(area.translated(-block->position()), deadline);
            if (block->readyStripCount() > 0 && !m_ready.contains(block))
                m_ready.append(block);
            if (!done)
                return false;
        }
    }
    m_aheadDone = true;
    return true;
}

// Children keep the strips drawn ahead that meet `areas` (column coordinates), and no others.
void CulledColumn::keepReadyWithin(const QList<QRectF>& areas) {
    m_ready.removeIf([&areas](const QPointer<QQuickItem>& child) {
        auto* block = qobject_cast<MarkdownBlockItem*>(child.get());
        if (!block)
            return true;
        QList<QRectF> own;
        for (const QRectF& area : areas)
            own.append(area.translated(-block->position()));
        block->keepReadyWithin(own);
        return block->readyStripCount() == 0;
    });
}
