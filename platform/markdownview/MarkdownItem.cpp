#include "MarkdownItem.h"

#include "CulledColumn.h"
#include "FrameTurns.h"
#include "MarkdownBlockItem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

QString cssColor(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// A turn of laying out ahead is this long at most (and one block over), so that a step of the
// user's waits for it at most about that long.
constexpr int kLayoutTurnMs = 1;
// The rows of a text still being built off the thread are looked for again this much later.
constexpr int kRowsWaitMs = 4;
// Texts waiting to be laid out ahead; the oldest are dropped beyond this.
constexpr qsizetype kLayoutJobs = 8;

// The blocks of texts about to be shown, laid out between frames (GUI thread only).
struct LayoutAhead {
    struct Job {
        QString text;
        MarkdownBlockBuilder::Style style;
        QFont font;
        QString monospaceFamily;
        qreal width = 0;
        qsizetype next = 0; // blocks before it are laid out
        QHash<QString, int> copies; // of each block's text among them

        bool sameAs(const Job& o) const {
            return width == o.width && font == o.font && monospaceFamily == o.monospaceFamily && style == o.style
                   && text == o.text;
        }
    };

    static void want(QQuickWindow* window, Job job) {
        QList<Job>& waiting = jobs();
        for (const Job& j : std::as_const(waiting)) {
            if (j.sameAs(job))
                return;
        }
        waiting.append(std::move(job));
        if (waiting.size() > kLayoutJobs)
            waiting.removeFirst();
        FrameTurns::want(window, &LayoutAhead::turn, kLayoutTurnMs);
    }
    static int turn(const QDeadlineTimer& deadline) {
        QList<Job>& waiting = jobs();
        bool waitForRows = false;
        for (qsizetype i = 0; i < waiting.size() && !deadline.hasExpired();) {
            Job& job = waiting[i];
            const std::optional<QList<MarkdownBlock>> rows = MarkdownBlockModel::readyRowsOf(job.text, job.style);
            if (!rows) {
                // Its parse is still running off the thread: it comes back for it.
                if (MarkdownBlockModel::isPreparing(job.text, job.style)) {
                    waitForRows = true;
                    ++i;
                } else {
                    waiting.removeAt(i);
                }
                continue;
            }
            while (job.next < rows->size() && !deadline.hasExpired()) {
                const MarkdownBlock& row = rows->at(job.next++);
                MarkdownBlockItem::layOutAhead(row, job.font, job.monospaceFamily, job.width, ++job.copies[row.text]);
            }
            if (job.next < rows->size())
                break;
            waiting.removeAt(i);
        }
        if (waiting.isEmpty())
            return -1;
        const bool blocked = waitForRows && std::all_of(waiting.cbegin(), waiting.cend(), [](const Job& j) {
            return !MarkdownBlockModel::readyRowsOf(j.text, j.style);
        });
        return blocked ? kRowsWaitMs : 0;
    }
    static QList<Job>& jobs() {
        static QList<Job> waiting;
        [[maybe_unused]] static const bool letGo = (qAddPostRoutine([] { waiting.clear(); }), true);
        return waiting;
    }
};

} // namespace

MarkdownItem::MarkdownItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
    m_nextRefresh.setSingleShot(true);
    m_nextRefresh.setTimerType(Qt::PreciseTimer);
    connect(&m_nextRefresh, &QTimer::timeout, this, &MarkdownItem::rebuildAhead);
}

QString MarkdownItem::text() const {
    if (!hasSource())
        return m_text;
    return m_sourceModel->data(m_sourceModel->index(m_sourceRow, 0), m_sourceRoleId).toString();
}

void MarkdownItem::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    setEmpty(m_text.isEmpty());
    schedule();
}

void MarkdownItem::setEmpty(bool empty) {
    if (empty == m_empty)
        return;
    m_empty = empty;
    Q_EMIT emptyChanged();
}

void MarkdownItem::setStreaming(bool streaming) {
    if (streaming == m_streaming)
        return;
    m_streaming = streaming;
    Q_EMIT streamingChanged();
    schedule();
}

void MarkdownItem::setSourceModel(QAbstractItemModel* model) {
    if (model == m_sourceModel)
        return;
    disconnect(m_sourceConnection);
    m_sourceModel = model;
    m_sourceRoleId = -1;
    if (model) {
        m_sourceConnection = connect(model, &QAbstractItemModel::dataChanged, this,
                                     [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                                         if (m_sourceRow >= from.row() && m_sourceRow <= to.row()
                                             && (roles.isEmpty() || roles.contains(m_sourceRoleId)))
                                             readSource();
                                     });
    }
    Q_EMIT sourceChanged();
    readSource();
}

void MarkdownItem::setSourceRow(int row) {
    if (row == m_sourceRow)
        return;
    m_sourceRow = row;
    Q_EMIT sourceChanged();
    readSource();
}

void MarkdownItem::setSourceRole(const QString& role) {
    if (role == m_sourceRole)
        return;
    m_sourceRole = role;
    m_sourceRoleId = -1;
    Q_EMIT sourceChanged();
    readSource();
}

QString MarkdownItem::sourceText(int row) const {
    if (!m_sourceModel || m_sourceRoleId < 0 || row < 0 || row >= m_sourceModel->rowCount())
        return {};
    return m_sourceModel->data(m_sourceModel->index(row, 0), m_sourceRoleId).toString();
}

void MarkdownItem::prepareRow(int row) {
    MarkdownBlockModel::prepare(sourceText(row), style());
}

void MarkdownItem::prepareLayout(int row, const QFont& font, qreal width) {
    const QString text = sourceText(row);
    if (text.isEmpty() || text.size() > MarkdownBlockModel::readyTextLimit || width <= 0)
        return;
    const MarkdownBlockBuilder::Style rowStyle = style();
    MarkdownBlockModel::prepare(text, rowStyle);
    LayoutAhead::want(window(), {text, rowStyle, font, m_monospaceFamily, width, 0, {}});
}

bool MarkdownItem::isLayoutReady(int row, const QFont& font, qreal width) const {
    const std::optional<QList<MarkdownBlock>> rows = MarkdownBlockModel::readyRowsOf(sourceText(row), style());
    if (!rows)
        return false;
    QHash<QString, int> copies;
    return std::all_of(rows->cbegin(), rows->cend(), [&](const MarkdownBlock& block) {
        return MarkdownBlockItem::isLaidOutAhead(block, font, m_monospaceFamily, width, ++copies[block.text]);
    });
}

bool MarkdownItem::isRowReady(int row) const {
    const QString text = sourceText(row);
    return !text.isEmpty() && MarkdownBlockModel::isReady(text, style());
}

bool MarkdownItem::hasSource() const {
    return m_sourceModel && m_sourceRoleId >= 0 && m_sourceRow >= 0 && m_sourceRow < m_sourceModel->rowCount();
}

// Only notes that the text changed: it is read again when the blocks are rebuilt, and let go then.
void MarkdownItem::readSource() {
    if (!m_sourceModel || m_sourceRow < 0 || m_sourceRole.isEmpty())
        return;
    if (m_sourceRoleId < 0)
        m_sourceRoleId = m_sourceModel->roleNames().key(m_sourceRole.toUtf8(), -1);
    if (!hasSource())
        return;
    setEmpty(text().isEmpty());
    Q_EMIT textChanged();
    schedule();
}

void MarkdownItem::setLinkColor(const QColor& color) {
    setStyleValue(m_linkColor, color);
}

void MarkdownItem::setInlineCodeBackground(const QColor& color) {
    setStyleValue(m_inlineCodeBackground, color);
}

void MarkdownItem::setTableBorderColor(const QColor& color) {
    setStyleValue(m_tableBorderColor, color);
}

void MarkdownItem::setCodeLineSpacing(qreal spacing) {
    setStyleValue(m_codeLineSpacing, spacing);
}

MarkdownBlockBuilder::Style MarkdownItem::style() const {
    MarkdownBlockBuilder::Style style;
    style.linkColor = cssColor(m_linkColor);
    style.inlineCodeBackground = cssColor(m_inlineCodeBackground);
    style.tableBorderColor = cssColor(m_tableBorderColor);
    style.codeLineSpacing = m_codeLineSpacing;
    return style;
}

qreal MarkdownItem::refreshPeriodMs() const {
    const QScreen* screen = window() ? window()->screen() : nullptr;
    const qreal rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 ? 1000 / rate : 1000.0 / 60;
}

// Rebuilds are aimed at frames one refresh apart, counted from the start of the frame that showed
// the last one. A frame comes some time after it is asked for (a few milliseconds on a window
// without vertical sync, up to a refresh with it), so the rebuild, which asks for it, is done that
// much earlier: the delay is measured on each rebuild.
void MarkdownItem::schedule() {
    m_dirty = true;
    if (!isComponentComplete() || m_nextRefresh.isActive() || m_frameRequested.isValid())
        return;
    const qreal period = refreshPeriodMs();
    const qreal since = m_sinceShown.isValid() ? qreal(m_sinceShown.nsecsElapsed()) / 1e6 : period;
    const qreal wait = period - m_frameDelayMs - since;
    m_nextRefresh.start(std::max(0, int(wait)));
}

// The rows are rebuilt and placed between frames, not in the polish of the frame that shows them:
// any change made in a frame's polish has Qt's render loops draw one more frame after it.
void MarkdownItem::rebuildAhead() {
    if (!m_dirty)
        return;
    QQuickWindow* shownIn = window();
    if (!shownIn || !shownIn->isExposed()) {
        // Nothing is drawn meanwhile: rebuilt in the frame that shows it.
        polish();
        return;
    }
    // The frame is asked for first, so that it comes when aimed at however long the rebuild takes;
    // what the rebuild changes meanwhile asks for no other. Even a rebuild that changes nothing
    // drawn gets its frame, which starts the next wait.
    disconnect(m_frameWatch);
    m_frameWatch = connect(shownIn, &QQuickWindow::afterAnimating, this, &MarkdownItem::frameShown);
    m_frameRequested.start();
    shownIn->update();
    rebuild();
    for (QQuickItem* child : childItems()) {
        if (auto* column = qobject_cast<CulledColumn*>(child))
            column->ensurePolished();
    }
    Q_EMIT laidOutAhead();
}

void MarkdownItem::frameShown() {
    // A frame asked for by something else may come sooner; the average stays near the window's
    // own delay.
    const qreal delay = std::min(qreal(m_frameRequested.nsecsElapsed()) / 1e6, refreshPeriodMs() / 2);
    m_frameDelayMs += (delay - m_frameDelayMs) / 4;
    m_sinceShown.start();
    forgetFrame();
    if (m_dirty)
        schedule();
}

void MarkdownItem::forgetFrame() {
    disconnect(m_frameWatch);
    m_frameRequested.invalidate();
}

void MarkdownItem::itemChange(ItemChange change, const ItemChangeData& value) {
    // A frame awaited from another window never comes.
    if (change == ItemSceneChange && m_frameRequested.isValid()) {
        forgetFrame();
        if (m_dirty)
            schedule();
    }
    QQuickItem::itemChange(change, value);
}

void MarkdownItem::componentComplete() {
    QQuickItem::componentComplete();
    // The first text is shown in the frame that shows the item.
    updatePolish();
}

// Polish builds what is not built yet: the first text of an item not yet shown, and blocks asked for
// at once (`ensurePolished`).
void MarkdownItem::updatePolish() {
    if (m_dirty)
        rebuild();
    else
        releaseLayout();
}

void MarkdownItem::releaseLayout() {
    if (std::exchange(m_layoutHeld, false))
        Q_EMIT layoutReleased();
}

void MarkdownItem::rebuild() {
    m_dirty = false;
    m_sinceShown.start();
    m_blocks.setStyle(style());
    m_blocks.setStreaming(m_streaming);
    m_blocks.setMarkdown(text());
    ++m_rebuildCount;
    releaseLayout();
    Q_EMIT rebuilt();
}
