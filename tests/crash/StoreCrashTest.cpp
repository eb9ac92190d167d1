// A process saving answers is killed with SIGKILL at random moments, again and again, on one store.
// Every answer it reported saved must then be in the store byte for byte, no record may hold
// anything but its own answer, and SQLite must find the file intact. The search index work left
// undone by the kills is done after the next open, and the index then holds every record exactly.

#include "CrashAnswers.h"
#include "IndexedForSearch.h"
#include "KilledChild.h"
#include "MirrorTestSupport.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "TempDir.h"

#include <QRandomGenerator>
#include <QSet>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

int rounds() {
    const int fromEnvironment = qEnvironmentVariableIntValue("PENMORIA_CRASH_ROUNDS");
    return fromEnvironment > 0 ? fromEnvironment : 15;
}

struct Round {
    QList<qint64> saved;
    bool killedWhileSaving = false;
};

// Runs the child from `first`, kills it once it has been saving for `lifetimeMs`.
Round runAndKill(const QString& store, qint64 first, int lifetimeMs, bool eagerIndex) {
    const KilledChild child = KilledChild::run(
        QStringLiteral(PENMORIA_CRASH_CHILD),
        {store, QString::number(first), eagerIndex ? QStringLiteral("eager") : QStringLiteral("later")}, lifetimeMs);
    return Round{child.numbers("saved"), child.killed};
}

TEST(StoreCrash, AnswersReportedSavedSurviveSigkill) {
    TestSandbox sandbox;
    const QString store = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    QSet<qint64> saved;
    qint64 next = 0;
    for (int round = 0; round < rounds(); ++round) {
        // Mostly early kills, where a save is likeliest to be cut, some later ones after checkpoints.
        const int lifetime = int(QRandomGenerator::global()->bounded(round % 5 == 0 ? 400 : 60));
        const Round result = runAndKill(store, next, lifetime, round % 2 == 1);
        ASSERT_TRUE(result.killedWhileSaving) << "the child stopped by itself in round " << round;
        for (qint64 index : result.saved)
            saved.insert(index);
        // The index after the last reported one may have been saved unreported: it is never reused.
        next = (result.saved.isEmpty() ? next : result.saved.last() + 1) + 1;
    }
    ASSERT_FALSE(saved.isEmpty()) << "no save finished before any kill";

    EXPECT_EQ(integrityCheck(store), QStringLiteral("ok"));
    PersistenceController controller(store);
    ASSERT_TRUE(controller.container().isLoaded());
    std::optional<StoreError> error;
    const QList<PNContentPtr> records = controller.viewContext().fetch<PNContent>(&error);
    ASSERT_FALSE(error.has_value());
    QHash<QUuid, QString> stored;
    for (const PNContentPtr& record : records)
        stored.insert(record->id().value_or(QUuid()), record->response().value_or(QString()));

    // Index of every id that could be in the store: those reported and any being saved at a kill.
    QHash<QUuid, qint64> indexOf;
    for (qint64 index = 0; index < next; ++index)
        indexOf.insert(CrashAnswers::id(index), index);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        ASSERT_TRUE(indexOf.contains(it.key())) << "a record nobody saved";
        EXPECT_EQ(it.value(), CrashAnswers::answer(indexOf.value(it.key()))) << "record " << indexOf.value(it.key());
    }
    int missing = 0;
    for (qint64 index : saved) {
        if (!stored.contains(CrashAnswers::id(index)))
            ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << saved.size() << " answers reported saved";
    ASSERT_TRUE(indexedForSearch(controller, 60000));
    EXPECT_EQ(indexWorkLeft(store), 0);
    EXPECT_EQ(searchIndexFaults(store), QStringList());
    std::printf("%lld answers reported saved across %d kills; %lld records in the store\n",
                static_cast<long long>(saved.size()), rounds(), static_cast<long long>(stored.size()));
}

} // namespace
