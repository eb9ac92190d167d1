#include "MemoryRelease.h"

#include "MarkdownBlockItem.h"
#include "MarkdownItem.h"
#include "ProcessMemory.h"

#include <QQmlEngine>

namespace {

// Deleted items free their documents at once, but their scene-graph nodes and what later turns of
// the event loop delete go frames after: pages freed after the first pass are caught by the second.
constexpr int firstPassMs = 500;
constexpr int secondPassMs = 2000;

} // namespace

MemoryRelease::MemoryRelease(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const bool first = std::exchange(m_firstPass, false);
        // The script engine collects only as it allocates: an idle screen would keep the garbage.
        if (QQmlEngine* engine = first ? qmlEngine(this) : nullptr)
            engine->collectGarbage();
        // The strips of the rows let go of come back to the pool for rows that will not be drawn.
        MarkdownBlockItem::dropKeptStripImages();
        ProcessMemory::returnFreePages();
        if (first) {
            m_timer.start(secondPassMs - firstPassMs);
            return;
        }
        Q_EMIT released();
    });
}

void MemoryRelease::cancel() {
    m_timer.stop();
}

void MemoryRelease::release() {
    // Texts laid out ahead for the rows of a chat that is gone will not be shown.
    MarkdownBlockItem::dropLaidOutAhead();
    m_firstPass = true;
    m_timer.start(firstPassMs);
}
