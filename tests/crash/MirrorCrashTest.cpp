// A process exporting to a sync folder, and one importing from it, are killed with SIGKILL at random
// moments, again and again. After every kill the store is intact, the folder holds no segment that
// a reader refuses under a final name, and what was applied is exactly the changes in order up to
// the recorded progress (whole segments, and how far into the next); at the end both sides hold the
// same records.

#include "KilledChild.h"
#include "MirrorCrashPlan.h"
#include "MirrorTestSupport.h"
#include "QtPrinters.h"

#include <QRandomGenerator>
#include <QSaveFile>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

int rounds() {
    const int fromEnvironment = qEnvironmentVariableIntValue("PENMORIA_MIRROR_CRASH_ROUNDS");
    return fromEnvironment > 0 ? fromEnvironment : 4;
}

QString deviceFolder(const QString& folder, const QString& device) {
    return QDir(folder).filePath(MirrorFormat::folderName() + QLatin1Char('/') + device);
}

qint64 scalar(const QString& store, const QByteArray& sql, const QVariantList& arguments = {}) {
    SqliteDatabase db;
    qint64 value = 0;
    if (db.open(store, SqliteDatabase::OpenMode::existingOnly).ok())
        db.run(sql, arguments, [&](const SqlRow& row) { value = row.integer(0); });
    return value;
}

// The chats in a store, id -> answer; a second row of one id is reported as a fault.
QHash<QString, QString> chats(const QString& store, QStringList* duplicates) {
    SqliteDatabase db;
    QHash<QString, QString> found;
    if (db.open(store, SqliteDatabase::OpenMode::existingOnly).ok()) {
        db.run(QByteArrayLiteral("SELECT id, response FROM PNContent"), {}, [&](const SqlRow& row) {
            if (found.contains(row.text(0)))
                *duplicates << row.text(0);
            found.insert(row.text(0), row.text(1));
        });
    }
    return found;
}

// The records that differ between two states, each as one line.
QStringList differences(const QHash<QString, QString>& actual, const QHash<QString, QString>& expected) {
    QStringList lines;
    QSet<QString> ids(actual.keyBegin(), actual.keyEnd());
    ids.unite(QSet<QString>(expected.keyBegin(), expected.keyEnd()));
    for (const QString& id : ids) {
        if (actual.value(id, QStringLiteral("(none)")) != expected.value(id, QStringLiteral("(none)")))
            lines << QStringLiteral("%1: %2, expected %3")
                         .arg(id, actual.value(id, QStringLiteral("(none)")), expected.value(id, QStringLiteral("(none)")));
    }
    lines.sort();
    return lines;
}

// Files under a final segment name that a reader would refuse or read only in part.
QStringList refusedSegments(const QString& folder, const QString& device) {
    QStringList refused;
    const QDir dir(deviceFolder(folder, device));
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden)) {
        const std::optional<MirrorFormat::SegmentName> name = MirrorFormat::parseSegmentName(file);
        if (!name)
            continue;
        QFile segment(dir.filePath(file));
        QString error;
        const auto decoded = segment.open(QIODevice::ReadOnly)
                                 ? MirrorFormat::decodeSegment(segment.readAll(), device, *name, &error)
                                 : std::nullopt;
        if (!decoded || !decoded->problems.isEmpty())
            refused << file + QStringLiteral(": ") + (decoded ? decoded->problems.join(u", ") : error);
    }
    return refused;
}

const QByteArray exportedSql = QByteArrayLiteral("SELECT value FROM mirror_state WHERE key = 'exported'");
const QByteArray progressSql = QByteArrayLiteral("SELECT seq FROM mirror_progress WHERE device = ?");
const QByteArray partialSql = QByteArrayLiteral("SELECT applied FROM mirror_partial WHERE device = ? AND segment = ?");
const QByteArray anyPartialSql = QByteArrayLiteral("SELECT count(*) FROM mirror_partial");

TEST(MirrorCrash, exportKilledAtRandomLeavesOnlyWholeSegmentsAndLosesNothing) {
    TestSandbox sandbox;
    const QString folder = sandbox.filePath(QStringLiteral("SyncFolder"));
    QDir().mkpath(folder);
    const QString store = sandbox.filePath(QStringLiteral("writer.sqlite"));
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Machine reader(sandbox.filePath(QStringLiteral("reader.sqlite")), QUuid::createUuid().toString(QUuid::WithoutBraces));
    reader.attach(folder);

    qint64 next = 0, exportedBefore = 0, savedCount = 0;
    for (int round = 0; round < rounds(); ++round) {
        // Mostly early kills, in the middle of the first exports; some later, through compactions.
        const int lifetime = int(QRandomGenerator::global()->bounded(round % 4 == 0 ? 600 : 150));
        const KilledChild child = KilledChild::run(
            QStringLiteral(PENMORIA_MIRROR_CRASH_CHILD),
            {QStringLiteral("export"), store, device, folder, QString::number(next)}, lifetime);
        ASSERT_TRUE(child.killed) << "the child stopped by itself in round " << round;
        const QList<qint64> saved = child.numbers("saved");
        savedCount += saved.size();
        // The step after the last reported one may have been saved unreported: it is never reused.
        next = (saved.isEmpty() ? next : saved.last() + 1) + 1;
        if (!QFile::exists(store))
            continue; // killed before the store was made

        ASSERT_EQ(integrityCheck(store), QStringLiteral("ok")) << "round " << round;
        ASSERT_EQ(searchIndexFaults(store), QStringList()) << "round " << round;
        ASSERT_EQ(refusedSegments(folder, device), QStringList()) << "round " << round;
        const qint64 exported = scalar(store, exportedSql);
        EXPECT_GE(exported, exportedBefore) << "round " << round;
        exportedBefore = exported;
        // Whatever the writer counts as exported is in the folder, readable in order.
        reader.sync();
        EXPECT_GE(scalar(reader.controller->container().storeDescription().url, progressSql, {device}), exported)
            << "round " << round;
    }
    ASSERT_GT(savedCount, 0) << "no save finished before any kill";

    // The writer comes back and exports what it had not; the reader then holds the same records.
    Machine writer(store, device);
    writer.attach(folder);
    writer.sync();
    reader.sync();
    EXPECT_EQ(refusedSegments(folder, device), QStringList());
    EXPECT_EQ(reader.contents(), writer.contents());
    QStringList duplicates;
    chats(reader.controller->container().storeDescription().url, &duplicates);
    EXPECT_EQ(duplicates, QStringList());
    std::printf("%lld saves across %d kills; %lld changes exported\n", static_cast<long long>(savedCount), rounds(),
                static_cast<long long>(scalar(store, exportedSql)));
}

// Appends segments of the plan's changes first..last to the source device's folder.
void writeSegments(const QString& folder, const QString& device, qint64 first, qint64 last) {
    for (qint64 start = first; start <= last; start += MirrorCrashPlan::segmentChanges) {
        const MirrorFormat::SegmentName name{false, start, start + MirrorCrashPlan::segmentChanges - 1};
        QList<QByteArray> lines;
        for (qint64 i = name.first; i <= name.last; ++i)
            lines << MirrorFormat::encodeChange(MirrorCrashPlan::change(i));
        QSaveFile file(QDir(deviceFolder(folder, device)).filePath(MirrorFormat::segmentFileName(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MirrorFormat::encodeSegment(device, name, lines));
        ASSERT_TRUE(file.commit());
    }
}

TEST(MirrorCrash, importKilledAtRandomAppliesChangesInOrderWithTheirProgress) {
    TestSandbox sandbox;
    const QString folder = sandbox.filePath(QStringLiteral("SyncFolder"));
    const QString source = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(QDir().mkpath(deviceFolder(folder, source)));
    QSaveFile manifest(QDir(deviceFolder(folder, source)).filePath(MirrorFormat::manifestName()));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(MirrorFormat::encodeManifest({source, QStringLiteral("elsewhere"), QStringLiteral("1"), 1}));
    ASSERT_TRUE(manifest.commit());
    const QString store = sandbox.filePath(QStringLiteral("reader.sqlite"));
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);

    constexpr int segmentsPerRound = 16;
    qint64 written = 0, appliedBefore = 0;
    int cutMidImport = 0, cutMidSegment = 0;
    for (int round = 0; round < rounds(); ++round) {
        // More work arrives each round, so that every kill can land inside an import.
        writeSegments(folder, source, written + 1, written + segmentsPerRound * MirrorCrashPlan::segmentChanges);
        written += segmentsPerRound * MirrorCrashPlan::segmentChanges;
        const int lifetime = int(QRandomGenerator::global()->bounded(400));
        const KilledChild child = KilledChild::run(QStringLiteral(PENMORIA_MIRROR_CRASH_CHILD),
                                                   {QStringLiteral("import"), store, device, folder}, lifetime);
        ASSERT_TRUE(child.killed) << "the child stopped by itself in round " << round;
        if (!QFile::exists(store))
            continue;

        ASSERT_EQ(integrityCheck(store), QStringLiteral("ok")) << "round " << round;
        // Every record is in the search index or queued for it, whatever the kill interrupted.
        ASSERT_EQ(searchIndexFaults(store), QStringList()) << "round " << round;
        // Whole segments, then how far the next one is applied, if it was begun.
        const qint64 progress = scalar(store, progressSql, {source});
        EXPECT_EQ(progress % MirrorCrashPlan::segmentChanges, 0) << "round " << round;
        const QString nextSegment = MirrorFormat::segmentFileName(
            {false, progress + 1, progress + MirrorCrashPlan::segmentChanges});
        const qint64 partial = scalar(store, partialSql, {source, nextSegment});
        EXPECT_EQ(scalar(store, anyPartialSql), partial > 0 ? 1 : 0) << "round " << round << ": progress of another segment";
        EXPECT_LT(partial, MirrorCrashPlan::segmentChanges) << "round " << round;
        const qint64 applied = progress + partial;
        EXPECT_GE(applied, appliedBefore) << "round " << round;
        EXPECT_LE(applied, written);
        // Exactly the changes up to there are in: none skipped, none beyond, none in twice.
        QStringList duplicates;
        ASSERT_EQ(differences(chats(store, &duplicates), MirrorCrashPlan::stateAfter(applied)), QStringList())
            << "round " << round << ", " << applied << " changes applied";
        EXPECT_EQ(duplicates, QStringList());
        if (applied > appliedBefore && applied < written)
            ++cutMidImport;
        if (partial > 0)
            ++cutMidSegment;
        appliedBefore = applied;
    }

    // What is left imports whole, however long a loaded machine takes for it.
    Machine reader(store, device);
    reader.attach(folder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scalar(store, progressSql, {source}) == written; }, 300000));
    QStringList duplicates;
    EXPECT_EQ(differences(chats(store, &duplicates), MirrorCrashPlan::stateAfter(written)), QStringList());
    EXPECT_EQ(scalar(store, progressSql, {source}), written);
    EXPECT_EQ(scalar(store, anyPartialSql), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedForIndex(store) == 0; }, 300000));
    EXPECT_EQ(searchIndexFaults(store), QStringList());
    std::printf("%d kills, %d of them in the middle of an import, %d inside a segment; %lld changes imported\n",
                rounds(), cutMidImport, cutMidSegment, static_cast<long long>(written));
}

} // namespace
