#include "MarkdownBlockModel.h"

#include "MarkdownBounded.h"
#include "MarkdownDocument.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <deque>

namespace {

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Offsets of the starts of lines 1..`lines` as cmark counts them (\n, \r\n and \r end a line).
QList<qsizetype> lineStarts(QStringView text, int lines) {
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size() && starts.size() < lines; ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        if (isLineBreak(text[i]))
            starts.append(i + 1);
    }
    return starts;
}

bool isBlank(QStringView line) {
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// A link reference definition anywhere applies to the whole text, so text that may hold one is
// parsed whole. A definition starts a line (inside its quotes and list items) with `[`, and its
// label, which may span lines and hold escaped brackets but no blank line, ends in `]:`. Text that
// merely looks like one only costs speed.
bool mayDefineLinkReference(QStringView text) {
    static const QRegularExpression labelStart(QStringLiteral(R"((?m)^[ \t>*+\-0-9.)]*\[)"));
    QRegularExpressionMatchIterator starts = labelStart.globalMatch(text);
    while (starts.hasNext()) {
        const QRegularExpressionMatch start = starts.next();
        // Labels are at most 999 characters.
        const QStringView label = text.mid(start.capturedEnd(), 1001);
        const qsizetype end = label.indexOf(QStringLiteral("]:"));
        if (end < 0)
            continue;
        static const QRegularExpression blankLine(QStringLiteral(R"(\n[ \t]*\r?\n)"));
        const qsizetype blank = label.indexOf(blankLine);
        if (blank < 0 || blank > end)
            return true;
    }
    return false;
}

bool sameRowKind(const MarkdownBlock& a, const MarkdownBlock& b) {
    return a.type == b.type;
}

QList<int> changedRoles(const MarkdownBlock& a, const MarkdownBlock& b) {
    using Role = MarkdownBlockModel::Role;
    QList<int> roles;
    if (a.text != b.text)
        roles << Role::RichTextRole << Qt::DisplayRole;
    if (a.headingLevel != b.headingLevel)
        roles << Role::HeadingLevelRole;
    if (a.listDepth != b.listDepth)
        roles << Role::ListDepthRole;
    if (a.quoteDepth != b.quoteDepth)
        roles << Role::QuoteDepthRole;
    if (a.listMarker != b.listMarker)
        roles << Role::ListMarkerRole;
    if (a.taskState != b.taskState)
        roles << Role::TaskStateRole;
    if (a.tight != b.tight)
        roles << Role::TightRole;
    if (a.language != b.language)
        roles << Role::LanguageRole;
    return roles;
}

struct ReadyRows {
    QString text;
    MarkdownBlockBuilder::Style style;
    QList<MarkdownBlock> rows;

    bool matches(const QString& t, const MarkdownBlockBuilder::Style& s) const {
        return text.size() == t.size() && style == s && text == t;
    }
};

// Most recently used first. Per thread, so no model ever reads another thread's state.
std::deque<ReadyRows>& readyRows() {
    thread_local std::deque<ReadyRows> rows;
    return rows;
}

// Texts whose rows are being built off the thread.
QList<ReadyRows>& preparing() {
    thread_local QList<ReadyRows> texts;
    return texts;
}

std::deque<ReadyRows>::iterator lookUpReady(const QString& text, const MarkdownBlockBuilder::Style& style) {
    std::deque<ReadyRows>& ready = readyRows();
    return std::find_if(ready.begin(), ready.end(), [&](const ReadyRows& r) { return r.matches(text, style); });
}

// Also makes the rows found the most recently used.
const QList<MarkdownBlock>* findReady(const QString& text, const MarkdownBlockBuilder::Style& style) {
    std::deque<ReadyRows>& ready = readyRows();
    const auto it = lookUpReady(text, style);
    if (it == ready.end())
        return nullptr;
    if (it != ready.begin()) {
        ReadyRows found = std::move(*it);
        ready.erase(it);
        ready.push_front(std::move(found));
    }
    return &ready.front().rows;
}

void keepReady(const QString& text, const MarkdownBlockBuilder::Style& style, QList<MarkdownBlock> rows) {
    if (text.isEmpty() || text.size() > MarkdownBlockModel::readyTextLimit || findReady(text, style))
        return;
    std::deque<ReadyRows>& ready = readyRows();
    ready.push_front({text, style, std::move(rows)});
    if (qsizetype(ready.size()) > MarkdownBlockModel::readyCapacity)
        ready.pop_back();
}

} // namespace

bool MarkdownBlockModel::isReady(const QString& text, const MarkdownBlockBuilder::Style& style) {
    return lookUpReady(text, style) != readyRows().end();
}

std::optional<QList<MarkdownBlock>> MarkdownBlockModel::readyRowsOf(const QString& text,
                                                                    const MarkdownBlockBuilder::Style& style) {
    const auto it = lookUpReady(text, style);
    if (it == readyRows().end())
        return std::nullopt;
    return it->rows;
}

bool MarkdownBlockModel::isPreparing(const QString& text, const MarkdownBlockBuilder::Style& style) {
    const QList<ReadyRows>& pending = preparing();
    return std::any_of(pending.cbegin(), pending.cend(), [&](const ReadyRows& p) { return p.matches(text, style); });
}

void MarkdownBlockModel::prepare(const QString& text, const MarkdownBlockBuilder::Style& style) {
    QCoreApplication* app = QCoreApplication::instance();
    // The result is handed back through the application object's thread.
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (text.isEmpty() || text.size() > readyTextLimit || findReady(text, style))
        return;
    QList<ReadyRows>& pending = preparing();
    if (pending.size() >= readyCapacity)
        return;
    for (const ReadyRows& p : pending) {
        if (p.matches(text, style))
            return;
    }
    pending.append({text, style, {}});
    Markdown::processBounded(
        text,
        [style](const MarkdownDocument& document) -> std::any {
            return MarkdownBlockBuilder::build(document.root(), style);
        },
        app,
        [text, style](std::any built) {
            QList<ReadyRows>& pending = preparing();
            pending.removeIf([&](const ReadyRows& p) { return p.matches(text, style); });
            if (auto* result = std::any_cast<MarkdownBlockBuilder::Result>(&built))
                keepReady(text, style, std::move(result->rows));
        });
}

MarkdownBlockModel::MarkdownBlockModel(QObject* parent) : QAbstractListModel(parent) {}

MarkdownBlockModel::~MarkdownBlockModel() = default;

int MarkdownBlockModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MarkdownBlockModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MarkdownBlock& row = m_rows.at(index.row());
    switch (role) {
    case BlockTypeRole:
        return int(row.type);
    case RichTextRole:
    case Qt::DisplayRole:
        return row.text;
    case HeadingLevelRole:
        return row.headingLevel;
    case ListDepthRole:
        return row.listDepth;
    case QuoteDepthRole:
        return row.quoteDepth;
    case ListMarkerRole:
        return row.listMarker;
    case TaskStateRole:
        return int(row.taskState);
    case TightRole:
        return row.tight;
    case LanguageRole:
        return row.language;
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const {
    return {
        {BlockTypeRole, "blockType"},   {RichTextRole, "richText"},     {HeadingLevelRole, "headingLevel"},
        {ListDepthRole, "listDepth"},   {QuoteDepthRole, "quoteDepth"}, {ListMarkerRole, "listMarker"},
        {TaskStateRole, "taskState"},   {TightRole, "tight"},           {LanguageRole, "language"},
    };
}

bool MarkdownBlockModel::continuesText(const QString& markdown) const {
    if (!m_hasText || markdown.size() < m_text.size())
        return false;
    // A streaming text only grows, so the start of a long answer is not compared with every piece:
    // only where the new part joins it. The end of the stream compares it all once.
    constexpr qsizetype joint = 64;
    const qsizetype from = m_streaming && !m_wholeNeeded ? std::max<qsizetype>(0, m_text.size() - joint) : 0;
    return QStringView(markdown).sliced(from, m_text.size() - from) == QStringView(m_text).sliced(from);
}

void MarkdownBlockModel::setMarkdown(const QString& markdown) {
    const bool grows = continuesText(markdown);
    if (grows && markdown.size() == m_text.size() && !m_wholeNeeded)
        return;
    m_hasText = true;
    if (grows) {
        m_text.append(QStringView(markdown).mid(m_text.size()));
    } else {
        m_text = QString(markdown.constData(), markdown.size());
        m_replaced = true;
    }
    ++m_version;
    // A parse in flight picks up the newest text when it lands.
    if (!m_inFlight)
        run();
}

void MarkdownBlockModel::setStreaming(bool streaming) {
    if (streaming == m_streaming)
        return;
    m_streaming = streaming;
    if (!streaming)
        m_wholeNeeded = true;
}

void MarkdownBlockModel::setStyle(const MarkdownBlockBuilder::Style& style) {
    if (style == m_style)
        return;
    m_style = style;
    m_replaced = true;
    if (m_inFlight)
        m_rerun = true;
    else if (m_hasText)
        run();
}

void MarkdownBlockModel::resetFrozen() {
    m_frozenOffset = 0;
    m_frozenRows = 0;
}

void MarkdownBlockModel::setPlain(bool plain) {
    if (plain == m_plain)
        return;
    m_plain = plain;
    Q_EMIT plainFallbackChanged();
}

void MarkdownBlockModel::run() {
    if (std::exchange(m_replaced, false)) {
        resetFrozen();
        m_definitions = false;
        setPlain(false);
    }
    if (std::exchange(m_wholeNeeded, false)) {
        // The end of a stream: the frozen rows may differ from what the whole text gives (a
        // definition that a heuristic missed, say); the whole parse is diffed against them.
        resetFrozen();
        setPlain(false);
    }
    const qsizetype length = m_text.size();
    // Text that already missed the bound keeps missing it as it grows: stay plain, cheaply.
    if (m_plain) {
        applyPlain(length);
        Q_EMIT parsed();
        return;
    }
    if (m_frozenOffset > 0 && !m_definitions && mayDefineLinkReference(QStringView(m_text).mid(m_frozenOffset)))
        m_definitions = true;
    if (!m_streaming || m_definitions)
        resetFrozen();
    const qsizetype offset = m_frozenOffset;
    if (!m_streaming) {
        if (const QList<MarkdownBlock>* ready = findReady(m_text, m_style)) {
            m_lastParsedLength = 0;
            replaceFrom(0, *ready);
            Q_EMIT parsed();
            return;
        }
    }
    const QStringView tail = QStringView(m_text).mid(offset);
    m_lastParsedLength = tail.size();
    if (tail.size() <= syncParseLimit) {
        ++m_parseCount;
        MarkdownBlockBuilder::Result result = MarkdownBlockBuilder::build(MarkdownDocument::parse(tail).root(), m_style);
        if (!m_streaming)
            keepReady(m_text, m_style, result.rows);
        applyRows(std::move(result), length, offset);
        Q_EMIT parsed();
        return;
    }
    m_inFlight = true;
    const quint64 version = m_version;
    // The rows are built on the worker too: for a whole answer (the end of a stream) that is most
    // of the work, and the GUI thread then only compares them with what it shows.
    Markdown::processBounded(
        offset == 0 ? m_text : tail.toString(),
        [style = m_style](const MarkdownDocument& document) -> std::any {
            return MarkdownBlockBuilder::build(document.root(), style);
        },
        this,
        [this, length, offset, version](std::any built) {
            m_inFlight = false;
            // A text replaced meanwhile makes this parse's rows meaningless.
            if (!m_replaced) {
                if (auto* result = std::any_cast<MarkdownBlockBuilder::Result>(&built)) {
                    if (!m_streaming && !m_rerun && m_version == version && offset == 0)
                        keepReady(m_text, m_style, result->rows);
                    applyRows(std::move(*result), length, offset);
                }
                else
                    applyPlain(length);
            }
            if (m_version != version || m_replaced || m_wholeNeeded || std::exchange(m_rerun, false))
                run();
            else
                Q_EMIT parsed();
        },
        m_bound);
}

void MarkdownBlockModel::applyPlain(qsizetype length) {
    resetFrozen();
    setPlain(true);
    replaceFrom(0, MarkdownBlockBuilder::plainRows(QStringView(m_text).first(length)));
}

void MarkdownBlockModel::applyRows(MarkdownBlockBuilder::Result result, qsizetype length, qsizetype offset) {
    // The frozen part may have moved on while this parse ran off-thread; then start again whole.
    if (offset != m_frozenOffset) {
        resetFrozen();
        m_rerun = true;
        return;
    }
    const QList<MarkdownBlockBuilder::TopLevelBlock> topLevel = result.topLevel;
    replaceFrom(m_frozenRows, std::move(result.rows));
    const QStringView tail = QStringView(m_text).mid(offset, length - offset);
    if (!m_streaming || m_definitions || topLevel.size() < 2)
        return;
    if (mayDefineLinkReference(tail)) {
        m_definitions = true;
        return;
    }

    // Freeze everything before the last block that starts after a blank line and follows a block
    // that later lines cannot join: no text appended later can change those blocks.
    const QList<qsizetype> starts = lineStarts(tail, topLevel.last().startLine);
    for (qsizetype k = topLevel.size() - 1; k >= 1; --k) {
        const int line = topLevel[k].startLine;
        if (line < 2 || line > starts.size() || topLevel[k - 1].openAcrossBlankLines)
            continue;
        const qsizetype lineStart = starts[line - 1];
        const qsizetype previousStart = starts[line - 2];
        if (!isBlank(tail.mid(previousStart, lineStart - previousStart)))
            continue;
        m_frozenOffset = offset + lineStart;
        m_frozenRows += topLevel[k].firstRow;
        break;
    }
}

void MarkdownBlockModel::replaceFrom(qsizetype first, QList<MarkdownBlock> rows) {
    const qsizetype oldCount = m_rows.size() - first;
    const qsizetype newCount = rows.size();
    const qsizetype common = std::min(oldCount, newCount);

    // Rows of the same kind are updated in place; from the first row whose kind changed, the rest
    // is replaced, so a delegate never shows a row of another kind.
    qsizetype sameKind = 0;
    while (sameKind < common && sameRowKind(m_rows[first + sameKind], rows[sameKind]))
        ++sameKind;

    // Changes name their roles: a streaming row usually changes its text alone, and a delegate then
    // rewrites that one property instead of all of them.
    qsizetype runStart = -1;
    QList<int> runRoles;
    auto flushRun = [&](qsizetype end) {
        if (runStart < 0)
            return;
        Q_EMIT dataChanged(index(int(first + runStart)), index(int(first + end - 1)), runRoles);
        runStart = -1;
    };
    for (qsizetype i = 0; i < sameKind; ++i) {
        if (m_rows[first + i] == rows[i]) {
            flushRun(i);
            continue;
        }
        const QList<int> roles = changedRoles(m_rows[first + i], rows[i]);
        if (runStart >= 0 && roles != runRoles)
            flushRun(i);
        m_rows[first + i] = std::move(rows[i]);
        if (runStart < 0) {
            runStart = i;
            runRoles = roles;
        }
    }
    flushRun(sameKind);

    if (oldCount > sameKind) {
        beginRemoveRows({}, int(first + sameKind), int(first + oldCount - 1));
        m_rows.resize(first + sameKind);
        endRemoveRows();
    }
    if (newCount > sameKind) {
        beginInsertRows({}, int(first + sameKind), int(first + newCount - 1));
        for (qsizetype i = sameKind; i < newCount; ++i)
            m_rows.append(std::move(rows[i]));
        endInsertRows();
    }
}
