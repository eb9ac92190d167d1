/*
 * Runs the mirror's folder work on its own store connection. Requests only set pending flags;
 * drain() queues one turn that, once setUp() has succeeded, runs an export, then an import, then a
 * compaction, each only if flagged. Set-up opens the store, checks and writes this device's
 * manifest, logs earlier records and restores a lost log as a snapshot. Export writes the
 * journal's pending changes as one segment file before marking them exported, and import applies
 * each other device's segments in order from the journal's recorded progress. Compaction folds
 * this device's segments into one snapshot; set-up, export and import each end by posting a
 * MirrorEvent and emitting passFinished.
 */
#include "MirrorWorker.h"

#include "Console.h"
#include "MirrorEvent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>

using namespace MirrorFormat;

namespace {

// Returns false with the file's error text in *error, which must not be null; on success *error is
// left alone.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    // Written beside its final name, flushed and renamed into place: a reader sees all or nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Temporary and partial files of sync engines and editors, and what a write cut short by a crash
// leaves beside its final name ("<name>.XXXXXX" where the file system cannot make unnamed files):
// skipped without a word.
bool isTransientName(const QString& name) {
    // For example, a segment file name ending in ".changes" whose write was cut short would leave
    // "<name>.changes.XXXXXX" and match the ".changes." test; the manifest's own leftover matches
    // the last test.
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('~')) ||
           name.endsWith(QStringLiteral(".tmp")) || name.endsWith(QStringLiteral(".part")) ||
           name.endsWith(QStringLiteral(".partial")) || name.contains(QStringLiteral(".sync-conflict-")) ||
           name.contains(QStringLiteral(".changes.")) || name.startsWith(MirrorFormat::manifestName() + QLatin1Char('.'));
}

// Keeps at most 80 characters and turns each unprintable one into '?', so a name like "a\nb" is
// reported as "a?b" and cannot break a console line.
QString printable(const QString& name) {
    QString shown;
    for (const QChar c : name.left(80))
        shown += c.isPrint() ? c : QChar(u'?');
    return shown;
}

} // namespace

// The pacing points at the worker's own SaveTurns and stop flag, so an import yields to announced
// saves and stops after stop(). The shared pointer keeps the SaveTurns alive as long as the
// worker.
MirrorWorker::MirrorWorker(const ObjectModel& model, QString storePath, QString device,
                           std::shared_ptr<SaveTurns> saves)
    : m_model(model), m_storePath(std::move(storePath)), m_journal(model, std::move(device)),
      m_saves(std::move(saves)) {
    m_pacing.saves = m_saves.get();
    m_pacing.stop = &m_stopping;
}

MirrorWorker::~MirrorWorker() = default;

void MirrorWorker::setFolder(const QString& folder) {
    m_folder = folder;
    // Any folder, even the same one, is set up again before its next pass.
    m_setUp = false;
    // An empty folder turns mirroring off: no pass starts, and the flags of a later request are
    // dropped by drain.
    if (!m_folder.isEmpty()) {
        m_importPending = m_exportPending = true;
        drain();
    }
}

void MirrorWorker::requestImport() {
    m_importPending = true;
    drain();
}

void MirrorWorker::requestExport() {
    m_exportPending = true;
    drain();
}

void MirrorWorker::drain() {
    // At most one drain is queued at a time; calls made before it runs only set their flags.
    if (m_drainQueued)
        return;
    m_drainQueued = true;
    // Next turn, so that requests made meanwhile join this pass.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a request handled after this turn queues a new one.
            m_drainQueued = false;
            if (m_stopping.load())
                return;
            // Without a folder, or when set-up fails, both requests are dropped, not kept: the
            // next request or setFolder() tries again.
            if (m_folder.isEmpty() || (!m_setUp && !setUp())) {
                m_importPending = m_exportPending = false;
            } else {
                // Each flag is cleared as its pass starts. Export runs before import, and
                // compaction, flagged by a successful export, runs last.
                if (std::exchange(m_exportPending, false))
                    exportPass();
                if (std::exchange(m_importPending, false))
                    importPass();
                // After the import that may have waited for the export.
                if (std::exchange(m_compactPending, false) && !m_stopping.load())
                    compactPass();
            }
        },
        Qt::QueuedConnection);
}

// Closes a pass: the event carries the pass's start time and now as its end, and succeeds exactly
// when no error is given; passFinished carries the same outcome.
void MirrorWorker::post(int type, const QDateTime& started, const std::optional<QString>& error) {
    MirrorEvent event;
    event.type = type;
    event.startDate = started;
    event.endDate = QDateTime::currentDateTimeUtc();
    event.succeeded = !error;
    if (error)
        event.error = MirrorError{*error};
    MirrorEventCenter::shared().post(event);
    Q_EMIT passFinished(type, !error);
}

// Every problem reaches the caller's list, but a given line is printed only once in the worker's
// lifetime, so a folder skipped on every pass prints once.
void MirrorWorker::report(QStringList& problems, const QString& line) {
    problems << line;
    if (!m_reported.contains(line)) {
        m_reported.insert(line);
        Console::print(QStringLiteral("Sync folder: ") + line);
    }
}

// Opens the store once and keeps the connection. existingOnly means the worker never makes a store
// file, and busy_timeout lets a statement wait up to 5 seconds for a lock held by another
// connection.
bool MirrorWorker::openStore(QString* error) {
    if (m_db.isOpen())
        return true;
    SqlStatus status = m_db.open(m_storePath, SqliteDatabase::OpenMode::existingOnly);
    if (status.ok())
        status = m_db.run(QByteArrayLiteral("PRAGMA busy_timeout=5000"));
    // A commit of this connection lost to a power cut is redone harmlessly (a segment written again,
    // one applied again, progress and changes together): no wait for the disk on each of them.
    if (status.ok())
        status = m_db.run(QByteArrayLiteral("PRAGMA synchronous=NORMAL"));
    if (status.ok())
        status = MirrorJournal::ensureSchema(m_db, m_model);
    // Imports write many records at once: the store's indexer takes them in afterwards.
    for (const QByteArray& statement : m_model.deferredIndexing.setUp) {
        // Each statement runs only while everything before it has succeeded.
        if (status.ok())
            status = m_db.run(statement);
    }
    m_db.setIndexingDeferred(!m_model.deferredIndexing.isEmpty());
    // Any failure closes the connection, so the next set-up opens it from the start.
    if (!status.ok()) {
        *error = QStringLiteral("The store could not be opened for syncing: ") + status.message;
        m_db.close();
        return false;
    }
    return true;
}

bool MirrorWorker::setUp() {
    // Steps run in order, and the first failure ends set-up with its error posted: folder, store,
    // own folder, manifest check and write, adopting unlogged records, then restoring a lost log.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    MirrorEventCenter::shared().post(MirrorEvent{MirrorEvent::setup, started, std::nullopt, false, std::nullopt});
    QString error;
    const QFileInfo root(m_folder);
    // The chosen folder itself is never made: a missing one may be an unmounted drive.
    if (!root.isDir()) {
        post(MirrorEvent::setup, started, QStringLiteral("The sync folder is not available: ") + m_folder);
        return false;
    }
    // This device's folder is <folder>/<folderName()>/<device>; mkpath below may make both of
    // those levels, but never the chosen folder.
    const QString own = QDir(m_folder).filePath(folderName() + QLatin1Char('/') + m_journal.device());
    if (!openStore(&error)) {
        post(MirrorEvent::setup, started, error);
        return false;
    }
    if (!QDir().mkpath(own)) {
        post(MirrorEvent::setup, started, QStringLiteral("The sync folder cannot be written: ") + m_folder);
        return false;
    }
    const QString manifestPath = QDir(own).filePath(manifestName());
    QFile existing(manifestPath);
    // A manifest of 64 KiB or more, or one that cannot be read or decoded, is simply overwritten
    // below.
    if (existing.exists() && existing.size() < 65536 && existing.open(QIODevice::ReadOnly)) {
        const std::optional<Manifest> manifest = decodeManifest(existing.readAll(), nullptr);
        // A manifest in a newer format stops set-up, so this version does not overwrite it.
        if (manifest && manifest->format > formatVersion) {
            post(MirrorEvent::setup, started,
                 QStringLiteral("This device's sync folder was written by a newer version of the app."));
            return false;
        }
    }
    const Manifest manifest{m_journal.device(), QSysInfo::machineHostName(), QStringLiteral(PENMORIA_VERSION),
                            formatVersion};
    if (!writeFile(manifestPath, encodeManifest(manifest), &error)) {
        post(MirrorEvent::setup, started, error);
        return false;
    }
    SqlStatus status = m_journal.adoptUnloggedRecords(m_db, m_pacing);
    if (!status.ok()) {
        post(MirrorEvent::setup, started, status.message);
        return false;
    }
    // A folder that lost this device's files (a new folder, a restored backup) gets its state again.
    const QStringList ownFiles = QDir(own).entryList({QStringLiteral("*.changes")}, QDir::Files);
    const qint64 exported = m_journal.exported(m_db);
    // For example, with 300 changes exported and no .changes file left, one snapshot segment
    // numbered 1 to 300 is written. Changes after 300 are still pending and go out with the next
    // export.
    if (exported > 0 && ownFiles.isEmpty()) {
        QList<QByteArray> lines;
        status = m_journal.snapshot(m_db, lines);
        if (!status.ok() || !writeFile(QDir(own).filePath(segmentFileName({true, 1, exported})),
                                       encodeSegment(m_journal.device(), {true, 1, exported}, lines), &error)) {
            post(MirrorEvent::setup, started, status.ok() ? error : status.message);
            return false;
        }
    }
    m_setUp = true;
    post(MirrorEvent::setup, started, std::nullopt);
    return true;
}

void MirrorWorker::exportPass() {
    const QDateTime started = QDateTime::currentDateTimeUtc();
    MirrorEventCenter::shared().post(MirrorEvent{MirrorEvent::exporting, started, std::nullopt, false, std::nullopt});
    const QString own = QDir(m_folder).filePath(folderName() + QLatin1Char('/') + m_journal.device());
    qint64 first = 0, last = 0;
    QList<QByteArray> lines;
    // Gets the range first..last of local changes not yet exported and their lines. With nothing
    // pending, the pass succeeds without touching the folder.
    SqlStatus status = m_journal.pendingExport(m_db, first, last, lines);
    QString error;
    if (!status.ok()) {
        post(MirrorEvent::exporting, started, status.message);
        return;
    }
    if (lines.isEmpty()) {
        post(MirrorEvent::exporting, started, std::nullopt);
        return;
    }
    if (!QFileInfo(own).isDir()) {
        m_setUp = false; // gone: set up again when it is back
        post(MirrorEvent::exporting, started, QStringLiteral("The sync folder is not available: ") + m_folder);
        return;
    }
    // The segment is named by its range, for example changes 301 to 340 in one non-snapshot file.
    const SegmentName name{false, first, last};
    if (!writeFile(QDir(own).filePath(segmentFileName(name)), encodeSegment(m_journal.device(), name, lines), &error)) {
        post(MirrorEvent::exporting, started, error);
        return;
    }
    // Marked only after the file is in place, so a failed write leaves the changes pending and the
    // next export writes them again.
    status = m_journal.markExported(m_db, last);
    if (!status.ok()) {
        post(MirrorEvent::exporting, started, status.message);
        return;
    }
    // Compaction is considered after every successful write; compact() itself decides whether it
    // is worth doing.
    m_compactPending = true;
    post(MirrorEvent::exporting, started, std::nullopt);
}

void MirrorWorker::compactPass() {
    const QString own = QDir(m_folder).filePath(folderName() + QLatin1Char('/') + m_journal.device());
    QString error;
    // A compaction that succeeds, or is not needed, posts nothing.
    if (compact(own, &error))
        return;
    // Reported as an export of its own: nothing is lost, the log stays until a later try.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    MirrorEventCenter::shared().post(MirrorEvent{MirrorEvent::exporting, started, std::nullopt, false, std::nullopt});
    post(MirrorEvent::exporting, started, error);
}

bool MirrorWorker::compact(const QString& own, QString* error) {
    // With the defaults, 50 files are left alone. 100 files holding 2 MB of log beside a 5 MB
    // snapshot wait, 100 files with 6 MB of log are compacted, and more than 1024 are compacted
    // whatever their sizes.
    QList<std::pair<QString, SegmentName>> segments;
    qint64 logBytes = 0, snapshotBytes = 0;
    const QDir dir(own);
    // Files whose names do not parse as segments are left out of both the count and the sizes.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        const std::optional<SegmentName> name = parseSegmentName(file.fileName());
        if (!name)
            continue;
        segments.append({file.fileName(), *name});
        (name->snapshot ? snapshotBytes : logBytes) += file.size();
    }
    // A snapshot rewrites every record: it waits until the log has grown as large as the last one,
    // so its cost spreads over as many bytes of changes (or until the files get too many to list).
    if (segments.size() <= m_compaction.afterSegments ||
        (logBytes < snapshotBytes && segments.size() <= m_compaction.atMostSegments))
        return true;
    const qint64 exported = m_journal.exported(m_db);
    QList<QByteArray> lines;
    const SqlStatus status = m_journal.snapshot(m_db, lines);
    if (!status.ok()) {
        *error = status.message;
        return false;
    }
    // The new snapshot's range runs from 1 to the exported count read above.
    const SegmentName snapshot{true, 1, exported};
    if (!writeFile(dir.filePath(segmentFileName(snapshot)), encodeSegment(m_journal.device(), snapshot, lines), error))
        return false;
    // Only once the snapshot is in place: it stands for every change up to `exported`.
    for (const auto& [file, name] : std::as_const(segments)) {
        // For example, with 900 exported, the files 1–400 (snapshot), 401–700 and 701–900 are all
        // removed and only the new snapshot 1–900 stays; a segment reaching past 900 is kept.
        if (name.last <= exported && !(name.snapshot && name.last == exported))
            QFile::remove(dir.filePath(file));
    }
    return true;
}

void MirrorWorker::importPass() {
    const QDateTime started = QDateTime::currentDateTimeUtc();
    MirrorEventCenter::shared().post(MirrorEvent{MirrorEvent::importing, started, std::nullopt, false, std::nullopt});
    const QString base = QDir(m_folder).filePath(folderName());
    if (!QFileInfo(base).isDir()) {
        m_setUp = false;
        post(MirrorEvent::importing, started, QStringLiteral("The sync folder is not available: ") + m_folder);
        return;
    }
    // Rows written for all devices are gathered here and announced in one storeChanged after the
    // loop.
    QStringList problems;
    QList<StoreRowChange> rows;
    QStringList watched{base};
    // Hidden and system entries are listed too, so an unexpected entry is reported unless it has a
    // transient name.
    const QFileInfoList entries = QDir(base).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        // stop() is checked between devices; within one device, the journal's pacing ends the
        // work.
        if (m_stopping.load())
            break;
        const QString name = entry.fileName();
        if (name == m_journal.device() || isTransientName(name))
            continue;
        if (!isDeviceId(name) || !entry.isDir() || entry.isSymLink()) {
            report(problems, QStringLiteral("skipped %1: not a device folder").arg(printable(name)));
            continue;
        }
        // Only the base folder and the device folders taken up for import go into watchPaths.
        watched << entry.filePath();
        importDevice(entry.filePath(), name, rows, problems);
    }
    Q_EMIT watchPaths(watched);
    if (!rows.isEmpty())
        Q_EMIT storeChanged(rows);
    // Only the first problem becomes the pass's error, and the pass counts as failed even though
    // other devices' rows were applied.
    post(MirrorEvent::importing, started,
         problems.isEmpty() ? std::nullopt : std::optional<QString>(problems.constFirst()));
}

void MirrorWorker::importDevice(const QString& deviceFolder, const QString& device, QList<StoreRowChange>& rows,
                                QStringList& problems) {
    const QDir dir(deviceFolder);
    QFile manifestFile(dir.filePath(manifestName()));
    if (!manifestFile.exists())
        return; // still arriving
    QString error;
    std::optional<Manifest> manifest;
    if (manifestFile.size() < 65536 && manifestFile.open(QIODevice::ReadOnly))
        manifest = decodeManifest(manifestFile.readAll(), &error);
    // A manifest naming a device other than its folder's is treated as unreadable.
    if (!manifest || manifest->device != device) {
        report(problems, QStringLiteral("skipped device %1: unreadable device manifest").arg(device));
        return;
    }
    if (manifest->format > formatVersion) {
        report(problems, QStringLiteral("skipped device %1: written by a newer version of the app").arg(device));
        return;
    }

    QList<SegmentName> segments;
    // Only names that parse as segments are kept, and symbolic links are refused even with a valid
    // name.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (name == manifestName() || isTransientName(name))
            continue;
        const std::optional<SegmentName> segment = parseSegmentName(name);
        if (!segment || entry.isSymLink()) {
            report(problems, QStringLiteral("skipped %1/%2: not a change file").arg(device, printable(name)));
            continue;
        }
        segments << *segment;
    }

    // The last change of this device already applied, as recorded by the journal.
    qint64 progress = m_journal.progress(m_db, device);
    for (;;) {
        // The next segment in order, else a snapshot that reaches further.
        std::optional<SegmentName> next;
        for (const SegmentName& s : std::as_const(segments)) {
            // Example: with progress 100, the log segments 90–150 and 101–130 both follow on, and
            // the one reaching further, 90–150, is taken. With only a snapshot 1–400 and a log
            // 401–450, the snapshot comes first, then the log.
            if (!s.snapshot && s.first <= progress + 1 && s.last > progress && (!next || s.last > next->last))
                next = s;
        }
        if (!next) {
            for (const SegmentName& s : std::as_const(segments)) {
                if (s.snapshot && s.last > progress && (!next || s.last > next->last))
                    next = s;
            }
        }
        if (!next)
            return;
        const QString path = dir.filePath(segmentFileName(*next));
        QFile file(path);
        // A file over the limit stops this device's import for the pass; later segments wait, so
        // changes are never applied out of order.
        if (file.size() > maximumFileSize) {
            report(problems, QStringLiteral("skipped %1/%2: too large").arg(device, segmentFileName(*next)));
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            report(problems, QStringLiteral("skipped %1/%2: %3").arg(device, segmentFileName(*next), file.errorString()));
            return;
        }
        // Reads at most maximumFileSize bytes, matching the check above even if the file has grown
        // since.
        const std::optional<Segment> segment = decodeSegment(file.read(maximumFileSize), device, *next, &error);
        if (!segment) {
            // Perhaps still being copied: read again on a later pass.
            report(problems, QStringLiteral("skipped %1/%2: %3").arg(device, segmentFileName(*next), error));
            return;
        }
        for (const QString& problem : segment->problems)
            report(problems, QStringLiteral("%1/%2: %3").arg(device, segmentFileName(*next), problem));
        QStringList skipped;
        bool complete = false;
        const SqlStatus status = m_journal.applySegment(m_db, *segment, rows, skipped, m_pacing, complete);
        for (const QString& problem : std::as_const(skipped))
            report(problems, QStringLiteral("%1/%2: %3").arg(device, segmentFileName(*next), problem));
        if (!status.ok()) {
            report(problems, QStringLiteral("could not apply %1/%2: %3").arg(device, segmentFileName(*next), status.message));
            return;
        }
        if (!complete)
            return; // quitting: the next run goes on from the segment's recorded progress
        // The journal has already recorded this progress; the loop looks for the next segment
        // beyond it.
        progress = next->last;
        segments.removeAll(*next);
    }
}
