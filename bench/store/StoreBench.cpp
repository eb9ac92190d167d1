// The store at the size of a long-used history: 100,000 saved answers of about 2 KB each.
// PENMORIA_BENCH_STORE_RECORDS changes the count; PENMORIA_BENCH_DIR the folder (default: the temp dir);
// PENMORIA_BENCH_KEEP_STORE=1 keeps the filled store there for the next run.
#include "FetchedResultsModel.h"
#include "PNContent.h"
#include "PersistenceController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

int recordCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PENMORIA_BENCH_STORE_RECORDS", &ok);
    return ok && n > 0 ? n : 100000;
}

QString benchDir() {
    const QString dir = qEnvironmentVariable("PENMORIA_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

// Words of 2-9 letters until the text holds `length` characters.
QString text(QRandomGenerator& random, int length) {
    QString out;
    out.reserve(length + 10);
    while (out.size() < length) {
        const int word = 2 + int(random.bounded(8));
        for (int i = 0; i < word; ++i)
            out += QChar(u'a' + int(random.bounded(26)));
        out += random.bounded(12) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    out.truncate(length);
    return out;
}

// One answer as the workspace saves it: ~300 characters of prompt, ~1,700 of answer. Texts come
// from a pool made once, so the timings are the store's and not the text generator's.
void addAnswer(ObjectContext& context, QRandomGenerator& random, const QDateTime& createdAt) {
    static const auto pool = [] {
        QRandomGenerator words(42);
        QList<std::pair<QString, QString>> texts;
        for (int i = 0; i < 512; ++i)
            texts.append({text(words, 300), text(words, 1700)});
        return texts;
    }();
    const auto& [prompt, response] = pool[random.bounded(int(pool.size()))];
    auto record = context.insert<PNContent>();
    record->setId(QUuid::createUuid());
    record->setPrompt(prompt);
    record->setResponse(response);
    record->setCreatedAt(createdAt);
}

// Indexes whatever waits in the search index's queue, on a connection of the caller's.
void indexEverything(const QString& path) {
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::OpenMode::existingOnly).ok())
        qFatal("cannot open %s", qPrintable(path));
    db.run(QByteArrayLiteral("PRAGMA busy_timeout=5000"));
    const ObjectModel::DeferredIndexing& work = PersistenceController::managedObjectModel().deferredIndexing;
    // A unit is one record: many to a transaction here, where nothing else writes.
    for (bool left = true; left;) {
        db.run(QByteArrayLiteral("BEGIN IMMEDIATE"));
        for (int i = 0; i < 256; ++i) {
            for (const QByteArray& statement : work.batch)
                db.run(statement);
        }
        db.run(work.pending, {}, [&](const SqlRow& row) { left = row.integer(0) != 0; });
        db.run(QByteArrayLiteral("COMMIT"));
    }
}

// Takes apart what an upgrade set aside, as the store's worker does, on a connection of the caller's.
void retireEverything(const QString& path) {
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::OpenMode::existingOnly).ok())
        qFatal("cannot open %s", qPrintable(path));
    const ObjectModel::DeferredIndexing& work = PersistenceController::managedObjectModel().deferredIndexing;
    bool left = false;
    db.run(work.retiredLeft, {}, [&](const SqlRow& row) { left = row.integer(0) != 0; });
    if (!left)
        return;
    for (qint64 changed = 1; changed > 0;) {
        db.run(QByteArrayLiteral("BEGIN IMMEDIATE"));
        const qint64 before = db.totalChanges();
        for (int i = 0; i < 64; ++i)
            db.run(work.retireStep);
        changed = db.totalChanges() - before;
        db.run(QByteArrayLiteral("COMMIT"));
    }
    db.run(work.retireLast);
}

double milliseconds(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void reportPercentiles(benchmark::State& state, const char* name, std::vector<double> ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double p) { return ms[size_t(p * double(ms.size() - 1))]; };
    state.counters[std::string(name) + "_p50_ms"] = at(0.50);
    state.counters[std::string(name) + "_p99_ms"] = at(0.99);
    state.counters[std::string(name) + "_max_ms"] = ms.back();
}

// A store of recordCount() answers, made once per process in one transaction and fully indexed.
const QString& filledStore() {
    static QTemporaryDir dir(benchDir() + QStringLiteral("/penmoria-store-bench-XXXXXX"));
    static const QString file = [] {
        const bool keep = qEnvironmentVariableIntValue("PENMORIA_BENCH_KEEP_STORE") == 1;
        const QString path = keep ? QDir(benchDir()).filePath(QStringLiteral("penmoria-store-bench-%1.sqlite")
                                                                  .arg(recordCount()))
                                  : dir.filePath(QStringLiteral("Penmoria.sqlite"));
        if (keep && QFile::exists(path))
            return path;
        {
            PersistenceController controller(path);
            QRandomGenerator random(7);
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
            for (int i = 0; i < recordCount(); ++i)
                addAnswer(controller.viewContext(), random, start.addSecs(i * 60));
            if (auto error = controller.viewContext().save())
                qFatal("%s", qPrintable(error->description()));
        }
        indexEverything(path);
        return path;
    }();
    return file;
}

// recordCount() answers into a new store: each in its own save, as the app saves them, or all in one.
void insertIntoNewStore(benchmark::State& state, bool saveEach) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>(benchDir() + QStringLiteral("/penmoria-store-bench-XXXXXX"));
        auto controller = std::make_unique<PersistenceController>(dir->filePath(QStringLiteral("Penmoria.sqlite")));
        ObjectContext& context = controller->viewContext();
        QRandomGenerator random(1);
        const QDateTime start = QDateTime::currentDateTimeUtc();
        state.ResumeTiming();
        for (int i = 0; i < recordCount(); ++i) {
            addAnswer(context, random, start.addSecs(i));
            if ((saveEach || i + 1 == recordCount()) && context.save())
                state.SkipWithError("save failed");
        }
        state.PauseTiming();
        controller.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * recordCount());
}

void InsertEachInItsOwnSave(benchmark::State& state) { insertIntoNewStore(state, true); }
BENCHMARK(InsertEachInItsOwnSave)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void InsertAllInOneSave(benchmark::State& state) { insertIntoNewStore(state, false); }
BENCHMARK(InsertAllInOneSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh context each time, as at launch: every row is read and becomes an object.
void FetchAllNewestFirst(benchmark::State& state) {
    const QString& file = filledStore();
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<PersistenceController>(file);
        state.ResumeTiming();
        const QList<PNContentPtr> records = controller->viewContext().fetch<PNContent>();
        benchmark::DoNotOptimize(records.size());
        if (records.size() != recordCount())
            state.SkipWithError("wrong count");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(FetchAllNewestFirst)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saving one finished answer into the full store, as the workspace does; with range(0) = 1 the
// history list is live over every record meanwhile and takes the new row.
void SaveOneAnswer(benchmark::State& state) {
    PersistenceController controller(filledStore());
    ObjectContext& context = controller.viewContext();
    std::unique_ptr<FetchedResultsModel> history;
    if (state.range(0) == 1)
        history = std::make_unique<FetchedResultsModel>(context, PNContent::entity());
    QRandomGenerator random(3);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        addAnswer(context, random, QDateTime::currentDateTime());
        if (context.save())
            state.SkipWithError("save failed");
        const auto end = std::chrono::steady_clock::now();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto percentile = [&](double p) { return milliseconds[size_t(p * double(milliseconds.size() - 1))]; };
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["max_ms"] = milliseconds.back();
    if (history)
        state.counters["rows"] = history->rowCount();
}
BENCHMARK(SaveOneAnswer)->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the GUI thread spends saving a finished answer (300-character prompt, 4 KB answer) and
// deleting a chat from the history, into an empty store (range 0) or the filled one (range 1).
// Each operation is followed by a pause, as a user's are; every deletion takes an older chat that is
// in the search index. The counters are wall times of context.save() on this (the GUI) thread.
void SaveAnswerAndDeleteChat(benchmark::State& state) {
    QTemporaryDir copyDir(benchDir() + QStringLiteral("/penmoria-store-bench-XXXXXX"));
    QString path = copyDir.filePath(QStringLiteral("Penmoria.sqlite"));
    if (state.range(0) == 1 && !QFile::copy(filledStore(), path))
        state.SkipWithError("cannot copy the store");
    auto controller = std::make_unique<PersistenceController>(path);
    ObjectContext& context = controller->viewContext();
    QList<PNContentPtr> older = context.fetch<PNContent>();
    const QString prompt = QStringLiteral("Rewrite this paragraph so that it reads well. ").repeated(7).left(300);
    const QString answer = QStringLiteral("A rewritten paragraph, clearer and shorter than before; ").repeated(80).left(4096);
    QRandomGenerator random(5);
    std::vector<double> saves, deletes;
    const auto pause = std::chrono::milliseconds(state.range(1));
    for (auto _ : state) {
        auto record = context.insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(prompt + QString::number(saves.size()));
        record->setResponse(answer);
        record->setCreatedAt(QDateTime::currentDateTime());
        auto begin = std::chrono::steady_clock::now();
        if (context.save())
            state.SkipWithError("save failed");
        saves.push_back(milliseconds(begin));
        std::this_thread::sleep_for(pause);
        if (older.size() > 1) {
            context.deleteObject(older.takeAt(qsizetype(random.bounded(quint32(older.size() - 1)))));
            begin = std::chrono::steady_clock::now();
            if (context.save())
                state.SkipWithError("delete failed");
            deletes.push_back(milliseconds(begin));
            std::this_thread::sleep_for(pause);
        }
        older.prepend(record);
    }
    reportPercentiles(state, "save", saves);
    reportPercentiles(state, "delete", deletes);
    // The index's catch-up after the last operation, on its worker (when there is one).
    const auto begin = std::chrono::steady_clock::now();
    controller.reset();
    state.counters["close_ms"] = milliseconds(begin);
}
BENCHMARK(SaveAnswerAndDeleteChat)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({1, 0})
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Launching over the filled store: the store's open on the GUI thread (its schema checked, the
// connection set up), as the app does before its first frame.
void OpenStore(benchmark::State& state) {
    const QString& file = filledStore();
    std::vector<double> opens;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto controller = std::make_unique<PersistenceController>(file);
        opens.push_back(milliseconds(begin));
        if (!controller->container().isLoaded())
            state.SkipWithError("not loaded");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
    reportPercentiles(state, "open", opens);
}
BENCHMARK(OpenStore)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first launch after an upgrade from a store of version 3 (its index without end marks), which
// the upgrade builds again: the open on the GUI thread, then until the old index is gone (the
// store's worker takes it apart in steps), then until the new one holds every record.
void FirstOpenAfterUpgrade(benchmark::State& state) {
    QTemporaryDir copyDir(benchDir() + QStringLiteral("/penmoria-store-bench-XXXXXX"));
    const QString path = copyDir.filePath(QStringLiteral("Penmoria.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        if (!QFile::copy(filledStore(), path))
            state.SkipWithError("cannot copy the store");
        {
            SqliteDatabase db;
            db.open(path, SqliteDatabase::OpenMode::existingOnly);
            db.run(QByteArrayLiteral("DROP TABLE PNContent_search_queue"));
            db.run(QByteArrayLiteral("PRAGMA user_version = 3"));
        }
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        auto controller = std::make_unique<PersistenceController>(path);
        state.counters["open_ms"] = milliseconds(begin);
        if (!controller->container().isLoaded())
            state.SkipWithError("not loaded");
        begin = std::chrono::steady_clock::now();
        controller.reset();
        retireEverything(path);
        state.counters["then_old_index_gone_ms"] = milliseconds(begin);
        // Minutes at 100,000 chats: PENMORIA_BENCH_SKIP_INDEXING=1 leaves it out.
        if (qEnvironmentVariableIntValue("PENMORIA_BENCH_SKIP_INDEXING") == 1)
            continue;
        begin = std::chrono::steady_clock::now();
        indexEverything(path);
        state.counters["then_indexed_ms"] = milliseconds(begin);
    }
}
BENCHMARK(FirstOpenAfterUpgrade)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

