#include "MarkdownBlockModel.h"

#include "MarkdownBounded.h"
#include "MarkdownDocument.h"

#include <QRegularExpression>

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

// A link reference definition anywhere applies to the whole text, so text holding one is always
// parsed whole. Lines that merely look like one only cost speed.
bool mayDefineLinkReference(QStringView text) {
    static const QRegularExpression definition(QStringLiteral(R"((?m)^[ \t>*+\-0-9.)]*\[[^\]\n]*\]:)"));
    return definition.match(text).hasMatch();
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

} // namespace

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

void MarkdownBlockModel::setMarkdown(const QString& markdown) {
    if (m_shownValid && markdown == m_text)
        return;
    m_text = markdown;
    m_shownValid = true;
    // A parse in flight picks up the newest text when it lands.
    if (!m_inFlight)
        run();
}

void MarkdownBlockModel::setStyle(const MarkdownBlockBuilder::Style& style) {
    if (style == m_style)
        return;
    m_style = style;
    resetFrozen();
    m_incremental = true;
    m_shownText.clear();
    if (m_inFlight)
        m_rerun = true;
    else if (m_shownValid)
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
    const QString text = m_text;
    const bool grows = !m_shownText.isNull() && text.startsWith(m_shownText);
    if (!grows) {
        resetFrozen();
        m_incremental = true;
        setPlain(false);
    }
    // Text that already missed the bound keeps missing it as it grows: stay plain, cheaply.
    if (m_plain) {
        applyPlain(text);
        Q_EMIT parsed();
        return;
    }
    if (m_frozenOffset > 0 && mayDefineLinkReference(QStringView(text).mid(m_frozenOffset))) {
        m_incremental = false;
        resetFrozen();
    }
    const qsizetype offset = m_frozenOffset;
    const QString tail = text.mid(offset);
    m_lastParsedLength = tail.size();
    if (tail.size() <= syncParseLimit) {
        applyDocument(MarkdownDocument::parse(tail), text, offset);
        Q_EMIT parsed();
        return;
    }
    m_inFlight = true;
    Markdown::parseBounded(
        tail, this,
        [this, text, offset](Markdown::DocumentPtr document) {
            m_inFlight = false;
            if (document)
                applyDocument(*document, text, offset);
            else
                applyPlain(text);
            if (m_text != text || std::exchange(m_rerun, false))
                run();
            else
                Q_EMIT parsed();
        },
        m_bound);
}

void MarkdownBlockModel::applyPlain(const QString& text) {
    resetFrozen();
    setPlain(true);
    replaceFrom(0, MarkdownBlockBuilder::plainRows(text));
    m_shownText = text;
}

void MarkdownBlockModel::applyDocument(const MarkdownDocument& document, const QString& text, qsizetype offset) {
    // The frozen part may have moved on while this parse ran off-thread; then start again whole.
    if (offset != m_frozenOffset) {
        resetFrozen();
        m_shownText.clear();
        m_rerun = true;
        return;
    }
    MarkdownBlockBuilder::Result result = MarkdownBlockBuilder::build(document.root(), m_style);
    const QList<MarkdownBlockBuilder::TopLevelBlock> topLevel = result.topLevel;
    replaceFrom(m_frozenRows, std::move(result.rows));
    m_shownText = text;
    const QStringView tail = QStringView(text).mid(offset);
    if (!m_incremental || topLevel.size() < 2)
        return;
    if (mayDefineLinkReference(tail)) {
        m_incremental = false;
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
