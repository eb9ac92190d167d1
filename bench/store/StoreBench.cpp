// The store at the size of a long-used history: 100,000 saved answers of about 2 KB each.
// PENMORIA_BENCH_STORE_RECORDS changes the count; PENMORIA_BENCH_DIR the folder (default: the temp dir).
#include "FetchedResultsModel.h"
#include "PNContent.h"
#include "PersistenceController.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

// A store of recordCount() answers, made once per process in one transaction.
const QString& filledStore() {
    static QTemporaryDir dir(benchDir() + QStringLiteral("/penmoria-store-bench-XXXXXX"));
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("Penmoria.sqlite"));
        PersistenceController controller(path);
        QRandomGenerator random(7);
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        for (int i = 0; i < recordCount(); ++i)
            addAnswer(controller.viewContext(), random, start.addSecs(i * 60));
        if (auto error = controller.viewContext().save())
            qFatal("%s", qPrintable(error->description()));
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

} // namespace

