/*
 * Keeps one MarkdownBlockItem per row of the view's block model as a child of the column, in row
 * order. rebuild drops every item, connects to the model's row signals and makes an item for each
 * row; inserts, removals and moves then edit m_items and restack the column's children so their
 * stacking order follows the rows, while dataChanged pushes only the named roles into items that
 * already exist. Each item is made by hand through the QQmlParserStatus steps, and its Accessible
 * name follows its plain text. changed compares count and last item with their earlier values and
 * emits only what moved.
 */
#include "MarkdownBlockRows.h"

#include "MarkdownBlockItem.h"
#include "MarkdownBlockModel.h"
#include "MarkdownItem.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QtQml/qqml.h>

namespace {

// Accessible's attached object of a row, made as QML makes it. The way to it is found by name once:
// a QQmlProperty by name parses the name and looks the type up in the context's imports each time.
QObject* accessibleOf(QQuickItem* item, QQmlContext* context) {
    // Shared by every instance: the first call resolves Accessible by name in the context, and
    // later calls skip the name lookup entirely.
    static QQmlAttachedPropertiesFunc attachedOf = nullptr;
    if (attachedOf)
        return qmlAttachedPropertiesObject(item, attachedOf, true);
    QObject* accessible = QQmlProperty(item, QStringLiteral("Accessible.role"), context).object();
    // Nothing is cached when Accessible does not resolve to an attached object, so the next call
    // tries by name again.
    if (!accessible || accessible == item)
        return nullptr;
    attachedOf = qmlAttachedPropertiesFunction(item, accessible->metaObject());
    return accessible;
}

struct AccessibleProperties {
    QMetaProperty role;
    QMetaProperty name;
};

const AccessibleProperties& accessibleProperties(const QObject* accessible) {
    // Looked up on the first object passed and reused for every later one, so callers must pass
    // objects of that same type.
    static const AccessibleProperties properties = [accessible] {
        const QMetaObject* type = accessible->metaObject();
        return AccessibleProperties{type->property(type->indexOfProperty("role")),
                                    type->property(type->indexOfProperty("name"))};
    }();
    return properties;
}

} // namespace

MarkdownBlockRows::MarkdownBlockRows(QObject* parent) : QObject(parent) {}

MarkdownBlockRows::~MarkdownBlockRows() {
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    // The column owns the items (they are its children) and deletes them with itself.
}

void MarkdownBlockRows::setView(MarkdownItem* view) {
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
    rebuild();
}

void MarkdownBlockRows::setColumn(QQuickItem* column) {
    if (column == m_column)
        return;
    m_column = column;
    Q_EMIT columnChanged();
    rebuild();
}

MarkdownBlockItem* MarkdownBlockRows::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Model connections are dropped first so a replaced model leaves none behind, and count and last
// item are read before clear so changed() compares against what was shown. modelReset and
// layoutChanged rebuild everything, as neither says which rows changed.
void MarkdownBlockRows::rebuild() {
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const int oldCount = count();
    MarkdownBlockItem* oldLast = lastBlock();
    clear();
    // Without both a view and a column, the list stays empty and no model is watched.
    if (m_view && m_column) {
        MarkdownBlockModel* model = m_view->blocks();
        m_connections = {
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex&, int first, int last) { insert(first, last); }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex&, int first, int last) { remove(first, last); }),
            connect(model, &QAbstractItemModel::rowsMoved, this,
                    [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                        move(first, last, to);
                    }),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                        update(top.row(), bottom.row(), roles);
                    }),
            connect(model, &QAbstractItemModel::modelReset, this, &MarkdownBlockRows::rebuild),
            connect(model, &QAbstractItemModel::layoutChanged, this, &MarkdownBlockRows::rebuild),
        };
        for (int row = 0; row < model->rowCount(); ++row)
            m_items.append(make(row));
    }
    changed(oldCount, oldLast);
}

void MarkdownBlockRows::clear() {
    for (MarkdownBlockItem* item : std::as_const(m_items))
        dispose(item);
    m_items.clear();
}

void MarkdownBlockRows::dispose(MarkdownBlockItem* item) {
    // Gone with its row, it follows the view no more (a held layout let go would lay it out).
    item->unfollowView();
    // Taken out of the column at once so the column stops placing it, but deleted only after the
    // current event is done.
    item->setParentItem(nullptr);
    item->deleteLater();
}

MarkdownBlockItem* MarkdownBlockRows::make(int row) {
    auto* item = new MarkdownBlockItem;
    // Selectable text is made from the view's component in the view's context.
    if (QQmlContext* context = qmlContext(m_view))
        QQmlEngine::setContextForObject(item, context);
    // Kept in C++ ownership so the JavaScript collector never deletes an item that m_items still
    // holds.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // Creation follows QML's order: the view and block values are set between classBegin and
    // componentComplete, so the item lays itself out once with them, not once per value.
    static_cast<QQmlParserStatus*>(item)->classBegin();
    item->setView(m_view);
    // An empty role list means every role is applied.
    apply(item, m_view->blocks()->blocks().at(row), {});
    // The column is the QObject parent, so the column deletes the item along with itself.
    item->setParent(m_column);
    item->setParentItem(m_column);
    static_cast<QQmlParserStatus*>(item)->componentComplete();
    // Screen readers get the block's words: drawn as an image, it says nothing of itself.
    if (QQmlContext* context = qmlContext(m_view)) {
        if (QObject* accessible = accessibleOf(item, context)) {
            const AccessibleProperties& properties = accessibleProperties(accessible);
            properties.role.write(accessible, QVariant::fromValue(QAccessible::StaticText));
            properties.name.write(accessible, item->plainText());
            // Tied to the accessible object as context, so this update stops if that object goes
            // away first.
            connect(item, &MarkdownBlockItem::plainTextChanged, accessible,
                    [item, accessible, name = properties.name] { name.write(accessible, item->plainText()); });
        }
    }
    return item;
}

void MarkdownBlockRows::insert(int first, int last) {
    const int oldCount = count();
    MarkdownBlockItem* oldLast = lastBlock();
    // Made in ascending order, so each make(row) reads the model row that now sits at that index.
    for (int row = first; row <= last; ++row)
        m_items.insert(row, make(row));
    // A new child joins the end of the column's children; rows inserted before the end need
    // restacking. With 5 items and rows 2..3 inserted, count is 7, and 4 < 7 restacks from 2.
    if (last + 1 < count()) // rows added at the end are already stacked last
        restack(first);
    changed(oldCount, oldLast);
}

void MarkdownBlockRows::remove(int first, int last) {
    const int oldCount = count();
    MarkdownBlockItem* oldLast = lastBlock();
    // Removed back to front so that the indices of rows still to be taken stay valid.
    for (int row = last; row >= first; --row)
        dispose(m_items.takeAt(row));
    changed(oldCount, oldLast);
}

void MarkdownBlockRows::move(int first, int last, int to) {
    MarkdownBlockItem* oldLast = lastBlock();
    const QList<MarkdownBlockItem*> moved = m_items.mid(first, last - first + 1);
    m_items.remove(first, moved.size());
    // The model's `to` counts rows before the move. For rows 1..2 moved to 5, two items are
    // removed first, so they land at 3 and 4. For row 4 moved to 1, they land at 1.
    const int at = to > first ? to - int(moved.size()) : to;
    for (int i = 0; i < moved.size(); ++i)
        m_items.insert(at + i, moved[i]);
    restack(std::min(first, at));
    // A move never changes the count, so count() stands for the old one.
    changed(count(), oldLast);
}

void MarkdownBlockRows::update(int first, int last, const QList<int>& roles) {
    const QList<MarkdownBlock>& blocks = m_view->blocks()->blocks();
    // Rows past the items held are skipped.
    for (int row = first; row <= last && row < m_items.size(); ++row)
        apply(m_items[row], blocks.at(row), roles);
}

// Gives the item the block's values for the roles named (all of them when none is).
void MarkdownBlockRows::apply(MarkdownBlockItem* item, const MarkdownBlock& block, const QList<int>& roles) {
    const auto has = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    if (has(MarkdownBlockModel::BlockTypeRole))
        item->setBlockType(int(block.type));
    if (has(MarkdownBlockModel::RichTextRole))
        item->setRichText(block.text);
    if (has(MarkdownBlockModel::HeadingLevelRole))
        item->setHeadingLevel(block.headingLevel);
    if (has(MarkdownBlockModel::ListDepthRole))
        item->setListDepth(block.listDepth);
    if (has(MarkdownBlockModel::QuoteDepthRole))
        item->setQuoteDepth(block.quoteDepth);
    if (has(MarkdownBlockModel::ListMarkerRole))
        item->setListMarker(block.listMarker);
    if (has(MarkdownBlockModel::TaskStateRole))
        item->setTaskState(int(block.taskState));
    if (has(MarkdownBlockModel::TightRole))
        item->setTight(block.tight);
}

// The column places its children in their stacking order, which follows the rows'.
void MarkdownBlockRows::restack(int from) {
    // The loop starts at 1 or later because item 0 has nothing to stack after; each item is placed
    // after the one before it, so from `from` on the stacking order matches m_items.
    for (int i = std::max(from, 1); i < m_items.size(); ++i)
        m_items[i]->stackAfter(m_items[i - 1]);
}

void MarkdownBlockRows::changed(int oldCount, MarkdownBlockItem* oldLast) {
    if (count() != oldCount)
        Q_EMIT countChanged();
    if (lastBlock() != oldLast)
        Q_EMIT lastBlockChanged();
}
