#include "StoreMirror.h"

#include "MirrorEvent.h"
#include "MirrorWorker.h"
#include "PersistentContainer.h"
#include "UserDefaults.h"

#include <QDir>
#include <QUuid>

namespace {
const QString deviceIdKey = QStringLiteral("syncDeviceID");
}

QString StoreMirror::deviceIdFromSettings() {
    UserDefaults& defaults = UserDefaults::standard();
    QString id = defaults.stringValue(deviceIdKey, QString());
    if (!MirrorFormat::isDeviceId(id)) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        defaults.setValue(deviceIdKey, id);
        // On disk before any segment is written under it, even while the start holds its writes.
        defaults.sync();
    }
    return id;
}

StoreMirror::StoreMirror(PersistentContainer& container, QString device, QObject* parent)
    : QObject(parent), m_container(container), m_device(std::move(device)), m_watcher(this) {
    qRegisterMetaType<QList<StoreRowChange>>();
    PersistentStore* store = container.persistentStore();
    if (!store || !store->database())
        return; // no store: nothing to log or mirror
    if (!MirrorJournal::ensureSchema(*store->database(), container.managedObjectModel()).ok())
        return;
    auto journal = std::make_shared<MirrorJournal>(container.managedObjectModel(), m_device);
    store->setSaveJournal([journal](SqliteDatabase& db, const QList<const ManagedObject*>& inserted,
                                    const QList<const ManagedObject*>& updated,
                                    const QList<const ManagedObject*>& deleted) {
        return journal->recordSave(db, inserted, updated, deleted);
    });

    m_worker = new MirrorWorker(container.managedObjectModel(), container.storeDescription().url, m_device,
                                store->saveTurns());
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &MirrorWorker::storeChanged, this, [this](const QList<StoreRowChange>& rows) {
        const bool idle = m_unmerged.isEmpty();
        m_unmerged += rows;
        if (idle)
            mergeSome();
    });
    connect(m_worker, &MirrorWorker::watchPaths, this, &StoreMirror::watch);
    connect(m_worker, &MirrorWorker::passFinished, this, &StoreMirror::passFinished);
    // An import queues what it wrote for the search index.
    connect(m_worker, &MirrorWorker::passFinished, this, [this](int type) {
        if (PersistentStore* store = m_container.persistentStore(); store && type == MirrorEvent::importing)
            store->requestIndexing();
    });
    m_thread.setObjectName(QStringLiteral("StoreMirror"));
    m_thread.start(QThread::LowPriority);

    connect(&container.viewContext(), &ObjectContext::didSave, this, &StoreMirror::requestExport);
    // Watchers miss changes on network file systems; a slow periodic pass catches them, and writes
    // what an earlier export could not (a full or missing folder).
    m_periodic.setInterval(periodicImportMs);
    connect(&m_periodic, &QTimer::timeout, this, &StoreMirror::requestExport);
    connect(&m_periodic, &QTimer::timeout, this, &StoreMirror::requestImport);
    // An engine writes a burst of files: one pass after it settles.
    m_changeDelay.setSingleShot(true);
    m_changeDelay.setInterval(250);
    connect(&m_changeDelay, &QTimer::timeout, this, &StoreMirror::requestImport);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_changeDelay, qOverload<>(&QTimer::start));
}

StoreMirror::~StoreMirror() {
    if (PersistentStore* store = m_container.persistentStore())
        store->setSaveJournal({});
    // An import in progress stops after its transaction in hand; the next run goes on from there.
    if (m_worker)
        m_worker->stop();
    m_thread.quit();
    m_thread.wait();
}

void StoreMirror::setFolder(const QString& path) {
    m_folder = path;
    if (!m_worker)
        return;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (path.isEmpty())
        m_periodic.stop();
    else
        m_periodic.start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, path] { worker->setFolder(path); });
}

void StoreMirror::mergeSome() {
    // A large import reaches the view context in slices, so that the window draws in between.
    constexpr qsizetype slice = 256;
    const QList<StoreRowChange> rows = m_unmerged.first(std::min(slice, m_unmerged.size()));
    m_unmerged.remove(0, rows.size());
    m_container.viewContext().mergeChangesFromStore(rows);
    if (!m_unmerged.isEmpty())
        QTimer::singleShot(0, this, &StoreMirror::mergeSome);
}

void StoreMirror::setPeriodicInterval(int milliseconds) { m_periodic.setInterval(milliseconds); }

void StoreMirror::setCompaction(int afterSegments, int atMostSegments) {
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, afterSegments, atMostSegments] {
            worker->setCompaction({afterSegments, atMostSegments});
        });
}

void StoreMirror::setImportTransactionChanges(int changes) {
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, changes] { worker->setImportTransactionChanges(changes); });
}

void StoreMirror::requestImport() {
    if (m_worker && !m_folder.isEmpty())
        QMetaObject::invokeMethod(m_worker, &MirrorWorker::requestImport);
}

void StoreMirror::requestExport() {
    if (m_worker && !m_folder.isEmpty())
        QMetaObject::invokeMethod(m_worker, &MirrorWorker::requestExport);
}

void StoreMirror::watch(const QStringList& paths) {
    if (m_folder.isEmpty())
        return;
    QStringList missing;
    const QStringList current = m_watcher.directories();
    for (const QString& path : paths) {
        if (!current.contains(path))
            missing << path;
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}
