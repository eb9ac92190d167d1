#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Children stacked top to bottom in the order of their stacking, like Column, for long stacks:
// placing n children costs n steps (Column compares every child with every other), and children
// farther than half a screen from what the nearest clipping ancestor (the chat's scroll view)
// shows are hidden, so only what is near the screen is in the scene graph. Every child is placed
// and takes its room whether it is shown or not; children of no height take no spacing.
//
// A stack that grows at its end (an answer streaming in) costs per frame what changed, not what it
// holds: only children from the first one that changed are placed again, and only children that
// come into or leave the shown range change their visibility.
//
// A shown child taller than a drawing strip keeps only the strips near the view, so it is asked to
// draw again whenever the view moves over it, in the same frame; so is a child that left strips out
// of sight to be drawn ahead.
//
// What the view will show next is drawn ahead between frames, in short turns, so that the frame
// showing it only hands the pixels over: rows and strips within half a view beyond what is kept, in
// the direction the view last moved, and, while the stack grows at its end (an answer streaming
// in, which the chat jumps to), its finished rows within one and a half views of its end. Once the
// view has jumped to that end twice, only the rows it will keep at its next jump are drawn, taking
// the end to grow as far again meanwhile. Strips drawn ahead that the view moves away from are let
// go, and a hidden column draws nothing ahead.
class MarkdownBlockItem;

class CulledColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY layoutChanged)
public:
    explicit CulledColumn(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal padding() const { return m_padding; }
    void setPadding(qreal padding);

    // One turn of drawing ahead, until `deadline`: whether all is drawn.
    bool drawAhead(const QDeadlineTimer& deadline);
    // Whether `child` may leave the strips it keeps out of sight to be drawn ahead: not the last
    // row of a growing stack, which changes at every rebuild.
    bool mayDeferDrawingOf(const QQuickItem* child) const;
    // `child` left such strips: they are drawn in the next turns, before what lies beyond.
    void drawDeferred(MarkdownBlockItem* child);

Q_SIGNALS:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

private Q_SLOTS:
    void cull();

private:
    void placeFrom(qsizetype index);
    void watchFrames(QQuickWindow* window);
    QList<QRectF> aheadAreas(const QRectF& kept) const;
    void keepReadyWithin(const QList<QRectF>& areas);

    qreal m_spacing = 0;
    qreal m_padding = 0;
    QPointer<QQuickItem> m_clip;
    QMetaObject::Connection m_clipMoved;
    QMetaObject::Connection m_frame;

    QList<QQuickItem*> m_children;          // in stacking order, as last placed
    QHash<QQuickItem*, qsizetype> m_index;  // as last placed
    bool m_placePending = false;
    QList<qreal> m_ends;                    // where the stack ends after each child
    qsizetype m_dirtyFrom = 0;              // children from here on wait to be placed
    qsizetype m_shownFrom = 0;              // children in [m_shownFrom, m_shownTo) are shown,
    qsizetype m_shownTo = 0;                // the others hidden
    QRectF m_lastArea;                      // the clip's area when last culled
    qsizetype m_movedFrom = 0;              // children from here on were placed since then
    int m_direction = 0;                    // where the view last moved: 1 down, -1 up
    bool m_growing = false;                 // the stack grew at its end since the view last moved up
    qreal m_jumpEnd = -1;                   // where the stack ended when the view last moved to its end
    qreal m_jumpGrowth = -1;                // how far the end had moved since the time before
    qreal m_jumpBelow = 0;                  // how far below that end the view's bottom settled
    QList<QPointer<QQuickItem>> m_ready;    // children holding strips drawn ahead
    QList<QPointer<MarkdownBlockItem>> m_deferred; // shown children waiting for strips out of sight
    bool m_aheadDone = false;               // all is drawn ahead for the view and places as they stand
};
