#pragma once

#include "MarkdownBlockModel.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The Markdown of one message as an item: its blocks are drawn by MarkdownView.qml. However often
// the text changes, the blocks are rebuilt once per refresh of the screen at most, aimed at frames a
// refresh apart: a render loop without vertical sync may draw far more often than the screen shows.
//
// A shown item rebuilds its blocks and places them before it asks for the frame that shows them,
// not in that frame's polish: Qt's render loops draw one more frame after any frame whose polish
// changed items, which for an answer streaming in is one frame with nothing to show per rebuild.
class MarkdownItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY emptyChanged)
    // Instead of `text`: the text of one row of a list model, read in C++ as the row changes, so a
    // message that streams in never passes through a script binding. The item keeps no copy of it:
    // whoever owns the text can keep appending to it in place.
    Q_PROPERTY(QAbstractItemModel* sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceChanged)
    Q_PROPERTY(int sourceRow READ sourceRow WRITE setSourceRow NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceRole READ sourceRole WRITE setSourceRole NOTIFY sourceChanged)
    // Set while the text is still growing (an answer streaming in; meanwhile it only grows): only its
    // live tail is parsed. When it goes off the rows are rebuilt from a whole parse, so what stays
    // shown is what the finished text gives.
    Q_PROPERTY(bool streaming READ isStreaming WRITE setStreaming NOTIFY streamingChanged)
    Q_PROPERTY(MarkdownBlockModel* blocks READ blocks CONSTANT)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QColor inlineCodeBackground READ inlineCodeBackground WRITE setInlineCodeBackground NOTIFY styleChanged)
    Q_PROPERTY(QColor tableBorderColor READ tableBorderColor WRITE setTableBorderColor NOTIFY styleChanged)
    Q_PROPERTY(qreal codeLineSpacing READ codeLineSpacing WRITE setCodeLineSpacing NOTIFY styleChanged)
    // How the blocks draw themselves: read by the block delegates, never by the parser.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily WRITE setMonospaceFamily NOTIFY monospaceFamilyChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor WRITE setSecondaryColor NOTIFY secondaryColorChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY codeBackgroundChanged)
    Q_PROPERTY(QColor selectionColor READ selectionColor WRITE setSelectionColor NOTIFY selectionColorChanged)
    // Code is set at 0.85 em.
    Q_PROPERTY(qreal codePixelSize READ codePixelSize NOTIFY fontChanged)
    // What a block shows over itself while the user selects its text: a TextEdit with a required
    // `block` property (a MarkdownBlockItem) it binds to.
    Q_PROPERTY(QQmlComponent* selectableText READ selectableText WRITE setSelectableText NOTIFY selectableTextChanged)
    // How many times the blocks were rebuilt (benchmarks and tests read it).
    Q_PROPERTY(int rebuildCount READ rebuildCount NOTIFY rebuilt)
    // How many times the text was parsed on this thread (tests read it: rows kept ready need none).
    Q_PROPERTY(int parseCount READ parseCount NOTIFY rebuilt)
public:
    explicit MarkdownItem(QQuickItem* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    bool isEmpty() const { return m_empty; }
    bool isStreaming() const { return m_streaming; }
    void setStreaming(bool streaming);

    QAbstractItemModel* sourceModel() const { return m_sourceModel; }
    void setSourceModel(QAbstractItemModel* model);
    int sourceRow() const { return m_sourceRow; }
    void setSourceRow(int row);
    QString sourceRole() const { return m_sourceRole; }
    void setSourceRole(const QString& role);

    MarkdownBlockModel* blocks() { return &m_blocks; }

    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor& color);
    QColor inlineCodeBackground() const { return m_inlineCodeBackground; }
    void setInlineCodeBackground(const QColor& color);
    QColor tableBorderColor() const { return m_tableBorderColor; }
    void setTableBorderColor(const QColor& color);
    qreal codeLineSpacing() const { return m_codeLineSpacing; }
    void setCodeLineSpacing(qreal spacing);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { setAppearance(m_textColor, color, &MarkdownItem::textColorChanged); }
    QFont font() const { return m_font; }
    void setFont(const QFont& font) { setAppearance(m_font, font, &MarkdownItem::fontChanged); }
    QString monospaceFamily() const { return m_monospaceFamily; }
    void setMonospaceFamily(const QString& family) {
        setAppearance(m_monospaceFamily, family, &MarkdownItem::monospaceFamilyChanged);
    }
    QColor secondaryColor() const { return m_secondaryColor; }
    void setSecondaryColor(const QColor& color) {
        setAppearance(m_secondaryColor, color, &MarkdownItem::secondaryColorChanged);
    }
    QColor codeBackground() const { return m_codeBackground; }
    void setCodeBackground(const QColor& color) {
        setAppearance(m_codeBackground, color, &MarkdownItem::codeBackgroundChanged);
    }
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& color) {
        setAppearance(m_selectionColor, color, &MarkdownItem::selectionColorChanged);
    }
    qreal codePixelSize() const { return codePixelSizeFor(m_font); }
    // Code is set at 0.85 em of the text around it.
    static qreal codePixelSizeFor(const QFont& font) { return font.pixelSize() * 0.85; }

    QQmlComponent* selectableText() const { return m_selectableText; }
    void setSelectableText(QQmlComponent* component) {
        setAppearance(m_selectableText, QPointer<QQmlComponent>(component), &MarkdownItem::selectableTextChanged);
    }

    int rebuildCount() const { return m_rebuildCount; }
    int parseCount() const { return m_blocks.parseCount(); }

    // Has the rows of another row of the source model built off this thread with this item's style,
    // so that an item shown for that row next finds them ready. For settled text only: never the
    // row of an answer still streaming in.
    Q_INVOKABLE void prepareRow(int row);
    // Whether the rows of that row's present text are ready.
    Q_INVOKABLE bool isRowReady(int row) const;
    // As prepareRow(), and then lays the row's blocks out between frames, in short turns, as an
    // item of this font and width would: an item made or reused for that row next takes them laid
    // out. For a row not shown yet (one shown has its blocks).
    Q_INVOKABLE void prepareLayout(int row, const QFont& font, qreal width);
    // Whether that row's blocks are all laid out ahead for this font and width.
    Q_INVOKABLE bool isLayoutReady(int row, const QFont& font, qreal width) const;

    // The item is kept for another text (a list's pool of rows): until its next rebuild its blocks
    // do not lay themselves out again for a new font or width, since a new text follows; that
    // rebuild lays out each block once, for what it then has.
    Q_INVOKABLE void holdLayout() { m_layoutHeld = true; }
    bool isLayoutHeld() const { return m_layoutHeld; }

Q_SIGNALS:
    void textChanged();
    void emptyChanged();
    void streamingChanged();
    void sourceChanged();
    void styleChanged();
    void textColorChanged();
    void fontChanged();
    void monospaceFamilyChanged();
    void secondaryColorChanged();
    void codeBackgroundChanged();
    void selectionColorChanged();
    void selectableTextChanged();
    void rebuilt();
    // The blocks were rebuilt and placed ahead of the frame that will show them: whatever places
    // this item (a list) lays out now too, so that the frame finds nothing left to change.
    void laidOutAhead();
    // A held layout is let go: blocks lay out what changed meanwhile.
    void layoutReleased();

protected:
    void updatePolish() override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void schedule();
    void rebuild();
    void releaseLayout();
    void rebuildAhead();
    void frameShown();
    void forgetFrame();
    qreal refreshPeriodMs() const;
    bool hasSource() const;
    QString sourceText(int row) const;
    void readSource();
    void setEmpty(bool empty);
    static QFont defaultFont() {
        QFont font;
        font.setPixelSize(17);
        return font;
    }
    template <typename T> void setStyleValue(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        Q_EMIT styleChanged();
        schedule();
    }
    // Only the delegates' bindings follow these: the blocks are not rebuilt.
    template <typename T> void setAppearance(T& field, const T& value, void (MarkdownItem::*changed)()) {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    MarkdownBlockBuilder::Style style() const;

    MarkdownBlockModel m_blocks;
    QString m_text; // without a source model
    bool m_empty = true;
    bool m_streaming = false;
    QPointer<QAbstractItemModel> m_sourceModel;
    int m_sourceRow = -1;
    QString m_sourceRole;
    int m_sourceRoleId = -1;
    QMetaObject::Connection m_sourceConnection;
    QColor m_linkColor{QStringLiteral("#0a84ff")};
    QColor m_inlineCodeBackground{QStringLiteral("#1f808080")};
    QColor m_tableBorderColor{QStringLiteral("#80808080")};
    qreal m_codeLineSpacing = 3.0;
    QColor m_textColor{Qt::black};
    QFont m_font = defaultFont();
    QString m_monospaceFamily{QStringLiteral("monospace")};
    QColor m_secondaryColor{QColor::fromRgbF(0.5f, 0.5f, 0.5f)};
    QColor m_codeBackground{QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.12f)};
    QPointer<QQmlComponent> m_selectableText;
    QColor m_selectionColor{QColor::fromRgbF(0.04f, 0.52f, 1.0f, 0.35f)};
    bool m_dirty = true;
    bool m_layoutHeld = false;
    int m_rebuildCount = 0;
    QElapsedTimer m_sinceShown;     // since the frame that showed the last rebuild began
    QElapsedTimer m_frameRequested; // valid from asking for a frame to its start
    qreal m_frameDelayMs = 5;       // from asking for a frame to its start, on average
    QMetaObject::Connection m_frameWatch;
    QTimer m_nextRefresh;
};
