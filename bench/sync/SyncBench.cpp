// The sync folder's mirror at real sizes (see bench/README.md):
//   import   10,000 answers from another device into a store with the history list open, timing
//            the pass and the GUI thread's stalls meanwhile;
//   export   one saved answer: the pass on the mirror's thread, and the save on the GUI thread with
//            and without the mirror's log;
//   noop     a pass that finds nothing new in a folder of 20 devices with 100,000 changes.
// Run all, or name some: sync_bench import noop. PENMORIA_BENCH_DIR picks the disk (default: temp).
#include "HistoryListModel.h"
#include "MirrorEvent.h"
#include "MirrorFormat.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "SqliteDatabase.h"
#include "UserDefaults.h"
#include "BenchClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

using bench::nowNs;
using bench::threadCpuNs;
using bench::percentile;

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString words(QRandomGenerator& random, int length) {
    QString out;
    while (out.size() < length) {
        const int word = 2 + int(random.bounded(8));
        for (int i = 0; i < word; ++i)
            out += QChar(u'a' + int(random.bounded(26)));
        out += QLatin1Char(' ');
    }
    out.truncate(length);
    return out;
}

// Each mirroring pass of one kind, timed on the mirror's own thread from its start to its end.
class PassClock {
public:
    explicit PassClock(int type) : m_type(type) {
        QObject::connect(
            &MirrorEventCenter::shared(), &MirrorEventCenter::eventChanged, &m_context,
            [this](const MirrorEvent& event) {
                if (event.type != m_type)
                    return;
                const std::lock_guard lock(m_mutex);
                if (!event.endDate) {
                    m_started = nowNs();
                    m_startedCpu = threadCpuNs(); // the mirror's thread: the connection is direct
                } else {
                    m_passes.push_back({double(nowNs() - m_started) / 1e6, double(threadCpuNs() - m_startedCpu) / 1e6,
                                        event.succeeded});
                }
            },
            Qt::DirectConnection);
    }
    struct Pass {
        double ms;
        double cpuMs; // of the mirror's thread
        bool succeeded;
    };
    std::vector<Pass> passes() {
        const std::lock_guard lock(m_mutex);
        return m_passes;
    }
    void clear() {
        const std::lock_guard lock(m_mutex);
        m_passes.clear();
    }
    // Runs the event loop until `count` passes have ended.
    bool waitFor(size_t count, int timeoutMs = 600000) {
        QElapsedTimer clock;
        clock.start();
        while (passes().size() < count && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return passes().size() >= count;
    }

private:
    int m_type;
    QObject m_context;
    std::mutex m_mutex;
    qint64 m_started = 0;
    qint64 m_startedCpu = 0;
    std::vector<Pass> m_passes;
};

// Waits on the GUI thread until the mirror is idle: no pass for `quietMs`.
void settle(StoreMirror& mirror, int quietMs = 300) {
    QElapsedTimer quiet;
    quiet.start();
    QObject context;
    QObject::connect(&mirror, &StoreMirror::passFinished, &context, [&quiet] { quiet.restart(); });
    while (quiet.elapsed() < quietMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString benchDir() {
    const QString dir = qEnvironmentVariable("PENMORIA_BENCH_DIR");
    return (dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/penmoria-sync-bench-XXXXXX");
}

struct Workspace {
    QTemporaryDir dir{benchDir()};
    QString folder;
    Workspace() {
        folder = dir.filePath(QStringLiteral("SyncFolder"));
        QDir().mkpath(folder);
        UserDefaults::setStandardFile(dir.filePath(QStringLiteral("Penmoria.ini")));
    }
};

// `count` answers of ~2 KB saved on another machine and exported to the folder.
void exportFromAnotherDevice(Workspace& w, int count) {
    PersistenceController other(w.dir.filePath(QStringLiteral("other.sqlite")), newId());
    QRandomGenerator random(7);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < count; ++i) {
        auto record = other.viewContext().insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(words(random, 300));
        record->setResponse(words(random, 1700));
        record->setCreatedAt(start.addSecs(i * 60));
    }
    if (other.viewContext().save())
        qFatal("save failed");
    PassClock exports(MirrorEvent::exporting);
    other.mirror().setFolder(w.folder);
    exports.waitFor(1);
    settle(other.mirror());
}

void benchImport() {
    constexpr int count = 10000;
    Workspace w;
    exportFromAnotherDevice(w, count);

    const QString store = w.dir.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController local(store, newId());
    HistoryListModel history(local.viewContext(), store);
    // The GUI thread's pulse: a 16 ms timer; a gap beyond it is a frame the screen could not draw.
    std::vector<double> gaps;
    qint64 last = nowNs();
    bool recording = false;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(16);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = nowNs();
        if (recording)
            gaps.push_back(double(now - last) / 1e6);
        last = now;
    });
    pulse.start();
    // The user saves an answer now and then meanwhile: the save waits for any write in progress.
    // Every 100 ms while the import pass runs, every 700 ms while the index catches up.
    std::vector<double> saves, savesInPass;
    bool passRunning = true;
    QTimer saving;
    saving.setInterval(100);
    QObject::connect(&saving, &QTimer::timeout, [&] {
        auto record = local.viewContext().insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(QStringLiteral("Saved during the import"));
        record->setResponse(QStringLiteral("An answer of the user's own. ").repeated(140));
        record->setCreatedAt(QDateTime::currentDateTimeUtc());
        const qint64 begin = nowNs();
        if (local.viewContext().save())
            std::printf("        a save during the import failed\n");
        (passRunning ? savesInPass : saves).push_back(double(nowNs() - begin) / 1e6);
    });
    saving.start();
    PassClock imports(MirrorEvent::importing);
    const qint64 started = nowNs();
    recording = true;
    local.mirror().setFolder(w.folder);
    imports.waitFor(1);
    passRunning = false;
    saving.setInterval(700);
    // Until the list shows them all (and the user's own saves).
    while (history.count() < count + int(saves.size() + savesInPass.size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double toList = double(nowNs() - started) / 1e6;
    recording = false;
    std::printf("import  %d answers: pass %.0f ms on the mirror's thread (CPU %.0f ms), %.0f ms until the history "
                "lists them; GUI thread gaps (16 ms pulse) p50 %.1f p99 %.1f max %.1f ms over %zu ticks\n",
                count, imports.passes().front().ms, imports.passes().front().cpuMs, toList, percentile(gaps, 0.5),
                percentile(gaps, 0.99), percentile(gaps, 1.0), gaps.size());
    std::printf("        the user's saves during the pass (one every 100 ms): p50 %.1f p99 %.1f max %.1f ms over %zu "
                "saves\n",
                percentile(savesInPass, 0.5), percentile(savesInPass, 0.99), percentile(savesInPass, 1.0),
                savesInPass.size());
    std::fflush(stdout);

    // The search index takes the imported answers in afterwards, on the store's index worker.
    gaps.clear();
    recording = true;
    SqliteDatabase db;
    db.open(store, SqliteDatabase::OpenMode::existingOnly);
    const auto queued = [&db] {
        qint64 n = -1;
        db.run(QByteArrayLiteral("SELECT count(*) FROM PNContent_search_queue"), {},
               [&n](const SqlRow& row) { n = row.integer(0); });
        return n;
    };
    while (queued() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    recording = false;
    saving.stop();
    std::printf("        indexed for search %.0f ms after the pass began; GUI thread gaps meanwhile p50 %.1f p99 %.1f "
                "max %.1f ms over %zu ticks\n",
                double(nowNs() - started) / 1e6, percentile(gaps, 0.5), percentile(gaps, 0.99), percentile(gaps, 1.0),
                gaps.size());
    std::printf("        the user's saves after it (one every 700 ms): p50 %.1f p99 %.1f max %.1f ms over %zu saves\n",
                percentile(saves, 0.5), percentile(saves, 0.99), percentile(saves, 1.0), saves.size());
}

void benchExport() {
    constexpr int existing = 10000, saves = 50;
    Workspace w;
    const QString store = w.dir.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController local(store, newId());
    QRandomGenerator random(11);
    for (int i = 0; i < existing; ++i) {
        auto record = local.viewContext().insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(words(random, 300));
        record->setResponse(words(random, 1700));
        record->setCreatedAt(QDateTime::currentDateTimeUtc());
    }
    local.viewContext().save();
    PassClock exports(MirrorEvent::exporting);
    local.mirror().setFolder(w.folder);
    settle(local.mirror());

    const auto saveOne = [&](std::vector<double>& ms) {
        auto record = local.viewContext().insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(words(random, 300));
        record->setResponse(words(random, 1700));
        record->setCreatedAt(QDateTime::currentDateTimeUtc());
        const qint64 t = nowNs();
        if (local.viewContext().save())
            qFatal("save failed");
        ms.push_back(double(nowNs() - t) / 1e6);
    };
    std::vector<double> savesWithLog;
    exports.clear();
    for (int i = 0; i < saves; ++i) {
        saveOne(savesWithLog);
        exports.waitFor(size_t(i) + 1);
    }
    std::vector<double> passMs, passCpuMs;
    for (const auto& pass : exports.passes()) {
        passMs.push_back(pass.ms);
        passCpuMs.push_back(pass.cpuMs);
    }

    // A compaction of this device's log into a snapshot of the 10,000 records, forced by the next save,
    // and an import asked for meanwhile: how long the import waits behind it.
    local.mirror().setCompaction(1, 1);
    PassClock imports(MirrorEvent::importing);
    exports.clear();
    std::vector<double> unusedSave;
    saveOne(unusedSave);
    exports.waitFor(1);
    const qint64 compactionAsked = nowNs();
    local.mirror().requestImport();
    imports.waitFor(1);
    const double importWaited = double(nowNs() - compactionAsked) / 1e6 - imports.passes().front().ms;
    local.mirror().setCompaction(64, 1024);
    settle(local.mirror());

    // The same saves with the mirror's log taken out of the save.
    local.container().persistentStore()->setSaveJournal({});
    std::vector<double> savesWithoutLog;
    for (int i = 0; i < saves; ++i)
        saveOne(savesWithoutLog);
    std::printf("export  one answer (store of %d, %d saves): pass p50 %.2f p95 %.2f max %.2f ms on the mirror's "
                "thread, CPU p50 %.2f p95 %.2f ms; save on the GUI thread p50 %.2f p95 %.2f ms with the mirror's log, %.2f %.2f ms without\n",
                existing, saves, percentile(passMs, 0.5), percentile(passMs, 0.95), percentile(passMs, 1.0),
                percentile(passCpuMs, 0.5), percentile(passCpuMs, 0.95), percentile(savesWithLog, 0.5), percentile(savesWithLog, 0.95), percentile(savesWithoutLog, 0.5),
                percentile(savesWithoutLog, 0.95));
    std::printf("        compaction of %d records: an import asked for after the export waited %.0f ms\n", existing + saves + 1,
                importWaited);
}

// 20 devices of 5,000 changes each, in segments of 100 as a device writes them between compactions.
void writeDevices(const QString& folder, int devices, int changesPerDevice, int perSegment) {
    QRandomGenerator random(3);
    const QString text = words(random, 200);
    for (int d = 0; d < devices; ++d) {
        const QString device = newId();
        const QString dir = QDir(folder).filePath(MirrorFormat::folderName() + QLatin1Char('/') + device);
        QDir().mkpath(dir);
        QSaveFile manifest(QDir(dir).filePath(MirrorFormat::manifestName()));
        manifest.open(QIODevice::WriteOnly);
        manifest.write(MirrorFormat::encodeManifest({device, QStringLiteral("host%1").arg(d), QStringLiteral("1"), 1}));
        manifest.commit();
        for (qint64 first = 1; first <= changesPerDevice; first += perSegment) {
            const MirrorFormat::SegmentName name{false, first, first + perSegment - 1};
            QList<QByteArray> lines;
            for (qint64 seq = name.first; seq <= name.last; ++seq) {
                // Most changes edit one of the device's records again, as a long-used history does.
                const QUuid record = QUuid::createUuidV5(QUuid(QStringLiteral("{11111111-2222-4333-8444-555555555555}")),
                                                         device + QString::number(seq % 500));
                lines << MirrorFormat::encodeChange(
                    {seq, QStringLiteral("PNContent"), record.toString(QUuid::WithoutBraces),
                     1'700'000'000'000 + seq, false,
                     QJsonObject{{QStringLiteral("prompt"), text}, {QStringLiteral("response"), QString::number(seq)},
                                 {QStringLiteral("createdAt"), 1'700'000'000'000 + seq}}});
            }
            QSaveFile file(QDir(dir).filePath(MirrorFormat::segmentFileName(name)));
            file.open(QIODevice::WriteOnly);
            file.write(MirrorFormat::encodeSegment(device, name, lines));
            file.commit();
        }
    }
}

void benchNoOp() {
    constexpr int devices = 20, changes = 5000, perSegment = 100, passes = 30;
    Workspace w;
    writeDevices(w.folder, devices, changes, perSegment);
    const QString store = w.dir.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController local(store, newId());
    PassClock imports(MirrorEvent::importing);
    local.mirror().setFolder(w.folder);
    imports.waitFor(1);
    const double first = imports.passes().front().ms;
    settle(local.mirror());
    imports.clear();
    for (int i = 0; i < passes; ++i) {
        local.mirror().requestImport();
        imports.waitFor(size_t(i) + 1);
    }
    std::vector<double> ms, cpuMs;
    for (const auto& pass : imports.passes()) {
        ms.push_back(pass.ms);
        cpuMs.push_back(pass.cpuMs);
    }
    std::printf("noop    %d devices x %d changes (%d segments each): first import %.0f ms; a pass that finds "
                "nothing new p50 %.2f p95 %.2f max %.2f ms, CPU p50 %.2f ms\n",
                devices, changes, changes / perSegment, first, percentile(ms, 0.5), percentile(ms, 0.95),
                percentile(ms, 1.0), percentile(cpuMs, 0.5));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    if (wanted.isEmpty())
        wanted = {QStringLiteral("import"), QStringLiteral("export"), QStringLiteral("noop")};
    if (wanted.contains(QStringLiteral("import")))
        benchImport();
    if (wanted.contains(QStringLiteral("export")))
        benchExport();
    if (wanted.contains(QStringLiteral("noop")))
        benchNoOp();
    return 0;
}
