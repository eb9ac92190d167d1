#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QTextDocument>
#include <QtQml/qqmlregistration.h>

class MarkdownItem;
Q_MOC_INCLUDE("MarkdownItem.h")

// The rich text of one Markdown block, laid out once at its width and drawn as one image. A
// TextEdit would give every block its own text control and scene-graph text nodes; most blocks are
// only ever read. Selection is the view's `selectableText` component (a TextEdit over this item,
// bound to it), made when the left button goes down on the block and handed that very press, and
// let go once it has neither focus nor a selection. Heights are those the TextEdit gives: the same
// document settings, laid out at the same width.
class MarkdownBlockText : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MarkdownItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Where the first line's baseline lies, from the top.
    Q_PROPERTY(qreal firstBaseline READ firstBaseline NOTIFY laidOut)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)
    // The selectable text over this block while the user selects (null otherwise).
    Q_PROPERTY(QQuickItem* selectable READ selectable NOTIFY selectableChanged)
public:
    explicit MarkdownBlockText(QQuickItem* parent = nullptr);
    ~MarkdownBlockText() override;

    MarkdownItem* view() const { return m_view; }
    void setView(MarkdownItem* view);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal firstBaseline() const { return m_firstBaseline; }
    int lineCount() const { return m_lineCount; }
    QQuickItem* selectable() const { return m_selectable; }

    // The link under a point of the item ("" when none).
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;
    // Makes the selectable text over the block (if not there yet) and returns it.
    Q_INVOKABLE QQuickItem* makeSelectable();

Q_SIGNALS:
    void viewChanged();
    void textChanged();
    void fontChanged();
    void colorChanged();
    void laidOut();
    void selectableChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;

private Q_SLOTS:
    void releaseSelectableIfIdle();

private:
    enum Change { TextChange = 1, FontChange = 2, WidthChange = 4 };
    void relayout(int changes);
    void forward(QMouseEvent* event);
    void dropSelectable();

    QPointer<MarkdownItem> m_view;
    QString m_text;
    QFont m_font;
    QColor m_color{Qt::black};
    QTextDocument m_document;
    int m_pending = TextChange | FontChange | WidthChange;
    qreal m_firstBaseline = 0;
    int m_lineCount = 0;
    bool m_imageDirty = true;
    QPointer<QQuickItem> m_selectable;
};
