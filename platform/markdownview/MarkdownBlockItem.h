#pragma once

#include "MarkdownBlock.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTextDocument>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class MarkdownItem;
class MarkdownStripsNode;
Q_MOC_INCLUDE("MarkdownItem.h")

// One drawn row of a MarkdownItem: its rich text laid out once at its width, with the row's quote
// bars, list marker or task box, code background or rule, drawn as images: one for a short row,
// strips for a tall one, of which only those near the window's view are kept. Its style comes
// from the view, followed in C++, so a row is one object with no bindings of its own. A TextEdit
// per row would give each its own text control and text nodes, though most rows are only read.
//
// Selection is the view's `selectableText` component (a TextEdit over the text, bound to this
// item), made when the left button goes down on the text and handed that very press, and let go
// once it has neither focus nor a selection. The text is as tall as that TextEdit: the same
// document settings, laid out at the same width.
class MarkdownBlockItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MarkdownItem* view READ view WRITE setView NOTIFY viewChanged)
    // The row's roles, set by the view's list of rows.
    Q_PROPERTY(int blockType READ blockType WRITE setBlockType NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(QString richText READ richText WRITE setRichText NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(int headingLevel READ headingLevel WRITE setHeadingLevel NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(int listDepth READ listDepth WRITE setListDepth NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(int quoteDepth READ quoteDepth WRITE setQuoteDepth NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(QString listMarker READ listMarker WRITE setListMarker NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(int taskState READ taskState WRITE setTaskState NOTIFY rowChanged REQUIRED)
    Q_PROPERTY(bool tight READ tight WRITE setTight NOTIFY rowChanged REQUIRED)
    // What is drawn: the text's font and colour, where the text lies in the row, the marker shown
    // (a task box instead of the bullet), the code background.
    Q_PROPERTY(QFont font READ font NOTIFY laidOut)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(QRectF textRect READ textRect NOTIFY laidOut)
    // The words of the block, for screen readers (the drawn image says nothing to them).
    Q_PROPERTY(QString plainText READ plainText NOTIFY plainTextChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY laidOut)
    Q_PROPERTY(QString shownMarker READ shownMarker NOTIFY rowChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY colorChanged)
    // The space below the row, and how much of it the view drops after its last row.
    // Told only when they change, not at every rebuild: the view's height binding reads them.
    Q_PROPERTY(qreal spaceBelow READ spaceBelow NOTIFY spacingChanged)
    // FINAL, so that the view's height binding, run at every rebuild, is compiled ahead of time.
    Q_PROPERTY(qreal spaceDroppedWhenLast READ spaceDroppedWhenLast NOTIFY spacingChanged FINAL)
    // The selectable text over this row while the user selects (null otherwise).
    Q_PROPERTY(QQuickItem* selectable READ selectable NOTIFY selectableChanged)
    // How many drawn strips the row holds now, their pixels' bytes, and how many device pixel rows
    // it has drawn since it was made (read by tests and benchmarks).
    Q_PROPERTY(int heldStripCount READ heldStripCount)
    Q_PROPERTY(qint64 heldStripBytes READ heldStripBytes)
    Q_PROPERTY(qint64 drawnRows READ drawnRows)
    // Strips drawn ahead of being shown (see drawAhead()), and their pixels' bytes; device pixel
    // rows drawn ahead and let go before they were shown (read by tests).
    Q_PROPERTY(int readyStripCount READ readyStripCount)
    Q_PROPERTY(qint64 readyStripBytes READ readyStripBytes)
    Q_PROPERTY(qint64 unshownRows READ unshownRows)
    // How many of its new texts were typed into its document in place instead of read anew from
    // HTML: text added at its end, or the end of an inline row whose spans changed (read by tests).
    Q_PROPERTY(int textAppends READ textAppends)
    // How many times it laid its text out, and whether its present text came laid out ahead (see
    // layOutAhead()); read by tests.
    Q_PROPERTY(int layoutCount READ layoutCount)
    Q_PROPERTY(bool takenAhead READ takenAhead)
public:
    explicit MarkdownBlockItem(QQuickItem* parent = nullptr);
    ~MarkdownBlockItem() override;

    MarkdownItem* view() const { return m_view; }
    void setView(MarkdownItem* view);
    // Follows the view's changes no more (a row gone from its model, waiting to be deleted).
    void unfollowView();

    int blockType() const { return int(m_row.type); }
    void setBlockType(int type);
    QString richText() const { return m_row.text; }
    void setRichText(const QString& text);
    int headingLevel() const { return m_row.headingLevel; }
    void setHeadingLevel(int level);
    int listDepth() const { return m_row.listDepth; }
    void setListDepth(int depth);
    int quoteDepth() const { return m_row.quoteDepth; }
    void setQuoteDepth(int depth);
    QString listMarker() const { return m_row.listMarker; }
    void setListMarker(const QString& marker);
    int taskState() const { return int(m_row.taskState); }
    void setTaskState(int state);
    bool tight() const { return m_row.tight; }
    void setTight(bool tight);

    QFont font() const { return m_font; }
    QColor color() const;
    QRectF textRect() const { return m_textRect; }
    QString plainText() const { return m_plainText; }
    qreal contentHeight() const { return m_contentHeight; }
    QString shownMarker() const;
    QColor backgroundColor() const;
    qreal spaceBelow() const;
    qreal spaceDroppedWhenLast() const;
    QQuickItem* selectable() const { return m_selectable; }
    int heldStripCount() const { return m_heldStrips; }
    qint64 heldStripBytes() const { return m_heldBytes; }
    qint64 drawnRows() const { return m_drawnRows; }
    int readyStripCount() const { return int(m_ready.size()); }
    qint64 readyStripBytes() const;
    qint64 unshownRows() const { return m_unshownRows; }

    // Draws the strips meeting `area` (row coordinates) that the scene does not hold yet, ahead of
    // their being shown, in bands, until `deadline`; the frame that shows them then only hands
    // them over. Returns whether all are drawn.
    bool drawAhead(const QRectF& area, const QDeadlineTimer& deadline);
    // Lets go of strips drawn ahead that meet none of `areas` (row coordinates).
    void keepReadyWithin(const QList<QRectF>& areas);
    // Whether strips it keeps near the view but outside it are left to be drawn ahead: its column
    // has them drawn between frames, and the frame after hands them over.
    bool hasDeferredStrips() const { return !m_deferred.isEmpty(); }
    int textAppends() const { return m_textAppends; }
    int layoutCount() const { return m_layoutCount; }
    // Whether every block of its text keeps its shaped glyphs for drawing (read by tests).
    bool keepsShapedGlyphs() const;
    bool takenAhead() const { return m_takenAhead; }

    // Lays out `row`'s text as a row of a view with this font, code font and width would, and
    // keeps it (the last few hundred texts) for the next row made or reused for that text, which
    // then takes it as it is: a list calls this between frames for rows it will show next. A text
    // that a message holds more than once is kept that many `copies`. Returns whether there was
    // anything to lay out.
    static bool layOutAhead(const MarkdownBlock& row, const QFont& font, const QString& monospaceFamily, qreal width,
                            int copies = 1);
    // Lets go of every text laid out ahead.
    static void dropLaidOutAhead();
    // Lets go of the strip images kept for the next strips drawn, and tells their bytes (tests).
    static void dropKeptStripImages();
    static qint64 keptStripImageBytes();
    // Whether `row`'s text is kept laid out ahead for that font and width, `copies` times.
    static bool isLaidOutAhead(const MarkdownBlock& row, const QFont& font, const QString& monospaceFamily, qreal width,
                               int copies = 1);
    // The font and the width a row's text is laid out at, in a view of this font and width.
    static QFont textFontFor(const MarkdownBlock& row, const QFont& font, const QString& monospaceFamily);
    static qreal textWidthFor(const MarkdownBlock& row, qreal width);

    // The link under a point of the row ("" when none).
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;
    // Makes the selectable text over the row's text (if not there yet) and returns it.
    Q_INVOKABLE QQuickItem* makeSelectable();

Q_SIGNALS:
    void viewChanged();
    void rowChanged();
    void colorChanged();
    void laidOut();
    void spacingChanged();
    void plainTextChanged();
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
    enum Change { TextChange = 1, FontChange = 2, GeometryChange = 4 };
    template <typename T> void setRowValue(T& field, const T& value, int changes) {
        if (field == value)
            return;
        field = value;
        Q_EMIT rowChanged();
        relayout(changes);
    }
    void relayout(int changes);
    static std::unique_ptr<QTextDocument> newDocument();
    static std::unique_ptr<QTextDocument> takeLaidOut(const QString& html, const QFont& font, qreal textWidth);
    void repaint();
    QFont textFont() const;
    QPointF textOrigin() const;
    QRectF shownArea(QQuickItem** clip) const;
    void drawStrip(MarkdownStripsNode* root, std::size_t index, int top, int height, int from);
    QImage drawPixels(QImage image, int top, int to, int from, int room, qreal ratio, int width);
    void showStrip(MarkdownStripsNode* root, std::size_t index, QImage image, int top, int height);
    void dropReady();
    void paint(QPainter& painter, const QRectF& clip) const;
    void forward(QMouseEvent* event);
    void dropSelectable();

    QPointer<MarkdownItem> m_view;
    // Each let go by itself: a wildcard disconnect walks all of the view's connections, one set a row.
    QList<QMetaObject::Connection> m_viewConnections;
    MarkdownBlock m_row;
    QFont m_font;
    std::unique_ptr<QTextDocument> m_document;
    QString m_documentHtml; // what m_document was made from
    QString m_plainText;    // its words
    int m_textAppends = 0;
    int m_layoutCount = 0;
    bool m_takenAhead = false;
    int m_pending = TextChange | FontChange | GeometryChange;
    QRectF m_textRect;
    qreal m_contentHeight = 0;
    qreal m_firstBaseline = 0;
    // Drawn pixels from here down (in the row's coordinates) are out of date.
    qreal m_damageTop = 0;
    bool m_laidOut = false;
    bool m_changing = false; // its text changed since it was first laid out: its pixels are kept
    int m_heldStrips = 0;
    qint64 m_heldBytes = 0;
    qint64 m_drawnRows = 0;
    // Strips in the scene's node when last synchronized: [m_heldFrom, m_heldTo).
    int m_heldFrom = 0;
    int m_heldTo = 0;
    // Strips of that range it holds no image for, left to be drawn ahead (they are out of sight).
    QList<int> m_deferred;
    // A strip drawn ahead: device rows [0, drawn) of its `height` are drawn.
    struct ReadyStrip {
        int index = 0;
        int height = 0;
        int drawn = 0;
        QImage pixels;
    };
    std::vector<ReadyStrip> m_ready;
    qint64 m_unshownRows = 0;
    QPointer<QQuickItem> m_selectable;
};
