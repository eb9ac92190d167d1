#pragma once

#include "MarkdownBlock.h"
#include "MarkdownBlockBuilder.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class MarkdownDocument;

// The blocks of one Markdown text as a list model, one row per drawn block.
//
// Built for a text that grows while an answer streams: while `streaming` is set, blocks that can no
// longer change are frozen, and each new text parses only what follows them (the live tail). When
// streaming ends, and whenever it is off, the rows are those of a whole parse. Rows are diffed
// against what is shown, so a row that did not change emits nothing and its delegate is left alone.
// A tail longer than syncParseLimit is parsed off the GUI thread with a time bound; when the bound
// passes the text is shown as plain text, and stays so while it only grows.
//
// The model keeps its own copy of the text, extended by what each new text adds, so it never shares
// (and so never pins) the caller's growing buffer: the caller can keep appending in place.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by MarkdownItem")
    Q_PROPERTY(bool plainFallback READ plainFallback NOTIFY plainFallbackChanged)
public:
    enum Role {
        BlockTypeRole = Qt::UserRole + 1,
        RichTextRole,
        HeadingLevelRole,
        ListDepthRole,
        QuoteDepthRole,
        ListMarkerRole,
        TaskStateRole,
        TightRole,
        LanguageRole,
    };

    // Tails up to this length are parsed at once on the calling thread: even cmark-gfm's
    // polynomial inputs stay near a millisecond at this size.
    static constexpr qsizetype syncParseLimit = 4096;

    explicit MarkdownBlockModel(QObject* parent = nullptr);
    ~MarkdownBlockModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMarkdown(const QString& markdown);
    QString markdown() const { return m_text; }

    // Whether the text is still growing: meanwhile each new text must start with the one before
    // (only where they join is compared). Turning it off rebuilds the rows from a whole parse at the
    // next setMarkdown (the same text will do), so what stays on screen is what the whole text gives.
    void setStreaming(bool streaming);
    bool isStreaming() const { return m_streaming; }

    void setStyle(const MarkdownBlockBuilder::Style& style);
    void setParseBound(std::chrono::milliseconds bound) { m_bound = bound; }

    const QList<MarkdownBlock>& blocks() const { return m_rows; }
    bool plainFallback() const { return m_plain; }
    // An off-thread parse is running; its result arrives with parsed().
    bool isParsing() const { return m_inFlight; }
    // Characters handed to the parser by the latest parse (the live tail, or the whole text).
    qsizetype lastParsedLength() const { return m_lastParsedLength; }
    qsizetype frozenRowCount() const { return m_frozenRows; }
    // Parses this model ran on its own thread. A settled text whose rows were ready runs none.
    int parseCount() const { return m_parseCount; }

    // Rows of settled texts are kept ready for whichever model of this thread shows that exact text
    // next with that style (a list reusing its rows for other messages): the rows of the last
    // readyCapacity texts, each of at most readyTextLimit characters. Streamed text is never taken
    // from them; an edited text is another text, so it misses.
    static constexpr qsizetype readyCapacity = 24;
    static constexpr qsizetype readyTextLimit = 32 * 1024;
    // Builds the rows of `text` off this thread and keeps them ready; nothing if they are already.
    static void prepare(const QString& text, const MarkdownBlockBuilder::Style& style);
    static bool isReady(const QString& text, const MarkdownBlockBuilder::Style& style);
    // The rows kept ready for `text` (none if they are not, or not yet).
    static std::optional<QList<MarkdownBlock>> readyRowsOf(const QString& text, const MarkdownBlockBuilder::Style& style);
    // Whether its rows are being built off this thread.
    static bool isPreparing(const QString& text, const MarkdownBlockBuilder::Style& style);

Q_SIGNALS:
    void plainFallbackChanged();
    // The rows now show the text given last (or an earlier text on the way to it).
    void parsed();

private:
    bool continuesText(const QString& markdown) const;
    void run();
    void applyRows(MarkdownBlockBuilder::Result result, qsizetype length, qsizetype offset);
    void applyPlain(qsizetype length);
    void replaceFrom(qsizetype first, QList<MarkdownBlock> rows);
    void resetFrozen();
    void setPlain(bool plain);

    QList<MarkdownBlock> m_rows;
    MarkdownBlockBuilder::Style m_style;
    std::chrono::milliseconds m_bound{500};

    QString m_text;               // our own copy of the latest text; grows by appends while streaming
    bool m_hasText = false;       // setMarkdown was called
    bool m_replaced = true;       // the text changed other than by growing since the last parse began
    bool m_wholeNeeded = false;   // the rows must come from a whole parse at the next run
    quint64 m_version = 0;        // bumped by every change of m_text
    qsizetype m_frozenOffset = 0; // m_text before this offset can no longer change its rows
    qsizetype m_frozenRows = 0;
    bool m_streaming = false;
    bool m_definitions = false;   // the text may define link references: nothing is frozen
    bool m_plain = false;
    bool m_inFlight = false;
    bool m_rerun = false; // the parse in flight was made for an outdated style or frozen part
    qsizetype m_lastParsedLength = 0;
    int m_parseCount = 0;
};
