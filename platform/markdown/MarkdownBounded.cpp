#include "MarkdownBounded.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Deliberately never deleted: QThreadPool's destructor waits for its workers, and a hostile parse
// may run for minutes.
QThreadPool& parsePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// Waits, on the caller's thread, for the first of: the worker's result, or the bound. Lives as a
// child of the caller's context and removes itself once settled.
template <typename T>
class BoundedJob : public QObject {
public:
    BoundedJob(QObject* context, QFuture<T> future, std::function<void(std::optional<T>)> done,
               std::chrono::milliseconds bound)
        : QObject(context), m_done(std::move(done)) {
        QObject::connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
            QFuture<T> future = m_watcher.future();
            settle(future.resultCount() > 0 ? std::optional<T>(future.result()) : std::nullopt);
        });
        if (bound.count() > 0) {
            m_timer.setSingleShot(true);
            QObject::connect(&m_timer, &QTimer::timeout, this, [this] { settle(std::nullopt); });
            m_timer.start(bound);
        }
        m_watcher.setFuture(future);
    }

    ~BoundedJob() override {
        // Lets a parse that has not started yet skip its work.
        m_watcher.future().cancel();
    }

private:
    void settle(std::optional<T> result) {
        if (!m_done)
            return;
        m_timer.stop();
        m_watcher.future().cancel();
        auto done = std::exchange(m_done, {});
        deleteLater();
        // May destroy the context, and this job with it: nothing of `this` is used after.
        done(std::move(result));
    }

    QFutureWatcher<T> m_watcher;
    QTimer m_timer;
    std::function<void(std::optional<T>)> m_done;
};

template <typename T>
void runBounded(const QString& markdown, std::function<T(MarkdownDocument)> work, QObject* context,
                std::function<void(std::optional<T>)> done, std::chrono::milliseconds bound) {
    // QThreadPool takes copyable callables only, hence the shared promise.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    new BoundedJob<T>(context, future, std::move(done), bound);
    parsePool().start([promise, utf8 = markdown.toUtf8(), work = std::move(work)] {
        if (!promise->isCanceled())
            promise->addResult(work(MarkdownDocument::parseUtf8(utf8)));
        promise->finish();
    });
}

} // namespace

namespace Markdown {

void parseBounded(const QString& markdown, QObject* context, std::function<void(DocumentPtr)> done,
                  std::chrono::milliseconds bound) {
    runBounded<DocumentPtr>(
        markdown,
        [](MarkdownDocument document) {
            return std::make_shared<const MarkdownDocument>(std::move(document));
        },
        context,
        [done = std::move(done)](std::optional<DocumentPtr> document) {
            done(document ? *document : nullptr);
        },
        bound);
}

void processBounded(const QString& markdown, std::function<std::any(const MarkdownDocument&)> work,
                    QObject* context, std::function<void(std::any)> done, std::chrono::milliseconds bound) {
    runBounded<std::any>(
        markdown, [work = std::move(work)](MarkdownDocument document) { return work(document); }, context,
        [done = std::move(done)](std::optional<std::any> result) { done(result ? std::move(*result) : std::any()); },
        bound);
}

void renderBounded(const QString& markdown, Rendering rendering, QObject* context,
                   std::function<void(QString)> done, std::chrono::milliseconds bound) {
    runBounded<QString>(
        markdown,
        [rendering](MarkdownDocument document) {
            switch (rendering) {
            case Rendering::plainText:
                return document.plainText();
            case Rendering::commonMark:
                return document.commonMark();
            case Rendering::html:
                return document.html();
            }
            return QString();
        },
        context,
        [markdown, done = std::move(done)](std::optional<QString> rendered) {
            done(rendered ? *rendered : markdown);
        },
        bound);
}

} // namespace Markdown
