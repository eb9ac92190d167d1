#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MarkdownBlockItem;
class MarkdownItem;
struct MarkdownBlock;
Q_MOC_INCLUDE("MarkdownBlockItem.h")
Q_MOC_INCLUDE("MarkdownItem.h")

// The rows of a MarkdownItem's block model as MarkdownBlockItems in `column`, made, moved, updated
// and destroyed as the model's rows change. A Repeater did this through a delegate model, an
// incubator and a binding per role; while an answer streams that was a fifth of the GUI thread.
class MarkdownBlockRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MarkdownItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QQuickItem* column READ column WRITE setColumn NOTIFY columnChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(MarkdownBlockItem* lastBlock READ lastBlock NOTIFY lastBlockChanged FINAL)
public:
    explicit MarkdownBlockRows(QObject* parent = nullptr);
    ~MarkdownBlockRows() override;

    MarkdownItem* view() const { return m_view; }
    void setView(MarkdownItem* view);
    QQuickItem* column() const { return m_column; }
    void setColumn(QQuickItem* column);
    int count() const { return int(m_items.size()); }
    MarkdownBlockItem* lastBlock() const { return m_items.isEmpty() ? nullptr : m_items.last(); }

    Q_INVOKABLE MarkdownBlockItem* itemAt(int index) const;

Q_SIGNALS:
    void viewChanged();
    void columnChanged();
    void countChanged();
    void lastBlockChanged();

private:
    void rebuild();
    void clear();
    void insert(int first, int last);
    void remove(int first, int last);
    void move(int first, int last, int to);
    void update(int first, int last, const QList<int>& roles);
    void restack(int from);
    void changed(int oldCount, MarkdownBlockItem* oldLast);
    MarkdownBlockItem* make(int row);
    static void apply(MarkdownBlockItem* item, const MarkdownBlock& block, const QList<int>& roles);
    static void dispose(MarkdownBlockItem* item);

    QPointer<MarkdownItem> m_view;
    QPointer<QQuickItem> m_column;
    QList<MarkdownBlockItem*> m_items;
    QList<QMetaObject::Connection> m_connections;
};
