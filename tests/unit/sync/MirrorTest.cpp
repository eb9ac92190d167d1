#include "FetchedResultsModel.h"
#include "HistoryListModel.h"
#include "MirrorEvent.h"
#include "MirrorFormat.h"
#include "MirrorTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString shared(const TestSandbox& sandbox) {
    const QString path = sandbox.filePath(QStringLiteral("SyncFolder"));
    QDir().mkpath(path);
    return path;
}

// Two machines on one shared folder.
class TwoMachines : public ::testing::Test {
protected:
    TestSandbox sandbox;
    QString folder = shared(sandbox);
    Machine a{sandbox, QStringLiteral("a")};
    Machine b{sandbox, QStringLiteral("b")};

    void attachBoth() {
        a.attach(folder);
        b.attach(folder);
    }
    void exchange(int rounds = 2) {
        for (int round = 0; round < rounds; ++round) {
            a.sync();
            b.sync();
        }
    }
    // A template that both machines have.
    PNTemplatePtr sharedTemplate(const QString& title, const QString& prompt) {
        auto record = a.templateRecord(title, prompt);
        exchange(1);
        return record;
    }
};

TEST_F(TwoMachines, convergeThroughOneFolder) {
    // Made before the folder was chosen: goes out once it is.
    const auto early = a.chat(QStringLiteral("Early"), QStringLiteral("made offline"));
    attachBoth();
    FetchedResultsModel bHistory(b.context(), PNContent::entity());
    FetchedResultsModel bTemplates(b.context(), PNTemplate::entity());
    const int historyBefore = bHistory.count();

    const auto chat = a.chat(QStringLiteral("Hello"), QStringLiteral("**Hi**"));
    const auto tpl = a.templateRecord(QStringLiteral("Letter"), QStringLiteral("Dear ______"));
    a.sync();
    b.sync();
    // The live lists follow the import without being asked.
    EXPECT_EQ(bHistory.count(), historyBefore + 1);
    EXPECT_EQ(bTemplates.count(), 1);
    ASSERT_TRUE(b.find<PNContent>(*chat->id()));
    EXPECT_EQ(b.find<PNContent>(*chat->id())->response(), QStringLiteral("**Hi**"));
    EXPECT_TRUE(b.find<PNContent>(*early->id()));

    // Changes and deletions on both sides.
    b.find<PNTemplate>(*tpl->id())->setTitle(QStringLiteral("Formal letter"));
    b.save();
    a.context().deleteObject(early);
    a.save();
    const auto bChat = b.chat(QStringLiteral("From B"), QStringLiteral("answer"));
    exchange();
    EXPECT_EQ(a.contents(), b.contents());
    EXPECT_EQ(a.find<PNTemplate>(*tpl->id())->title(), QStringLiteral("Formal letter"));
    EXPECT_FALSE(b.find<PNContent>(*early->id()));
    EXPECT_TRUE(a.find<PNContent>(*bChat->id()));
    EXPECT_EQ(bHistory.count(), b.context().fetch<PNContent>().size());

    // Nothing but records leaves the machine: no settings, keys or addresses in the folder.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("syncFolder") || bytes.contains("http") || bytes.contains("Key")) << qPrintable(file.fileName());
    }
}

// The history list follows imports: a few chats row by row, a first import's batch read again.
TEST_F(TwoMachines, importedChatsReachTheHistoryListLive) {
    attachBoth();
    HistoryListModel history(b.context(), b.controller->container().storeDescription().url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.content() != HistoryListModel::Content::loading; }, 5000));
    QList<QUuid> ids;
    for (const int batch : {3, 100}) {
        const int before = history.count();
        for (int i = 0; i < batch; ++i) {
            auto record = a.context().insert<PNContent>();
            ids << QUuid::createUuid();
            record->setId(ids.last());
            record->setPrompt(QStringLiteral("Prompt %1").arg(ids.size()));
            record->setResponse(QStringLiteral("Answer %1").arg(ids.size()));
            record->setCreatedAt(QDateTime::currentDateTime().addSecs(ids.size()));
        }
        a.save();
        a.sync();
        b.sync();
        EXPECT_TRUE(QTest::qWaitFor([&] { return history.count() == before + batch; }, 5000))
            << "batch of " << batch << ": " << history.count() << " listed";
    }

    // An answer edited on A shows in B's row; a chat deleted on A leaves B's list.
    a.find<PNContent>(ids.first())->setResponse(QStringLiteral("Edited on A"));
    a.context().deleteObject(a.find<PNContent>(ids.last()));
    a.save();
    a.sync();
    b.sync();
    const qint64 edited = b.find<PNContent>(ids.first())->primaryKey();
    const auto previewOfEdited = [&] {
        for (int row = 0; row < history.count(); ++row) {
            if (history.primaryKeyAt(row) == edited)
                return history.data(history.index(row), HistoryListModel::previewRole).toString();
        }
        return QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewOfEdited().contains(QStringLiteral("Edited on A")); }, 5000))
        << qPrintable(previewOfEdited());
    EXPECT_EQ(history.count(), int(ids.size()) - 1);
}

TEST_F(TwoMachines, concurrentEditsResolveTheSameWayOnBothMachines) {
    attachBoth();
    const auto tpl = sharedTemplate(QStringLiteral("Title"), QStringLiteral("Prompt"));

    // Offline on both: A renames, B changes the text and, later, the title too; then A edits the text again.
    a.find<PNTemplate>(*tpl->id())->setTitle(QStringLiteral("A title"));
    a.save();
    const auto bTpl = b.find<PNTemplate>(*tpl->id());
    bTpl->setPrompt(QStringLiteral("B prompt"));
    b.save();
    bTpl->setTitle(QStringLiteral("B title"));
    b.save();
    a.find<PNTemplate>(*tpl->id())->setPrompt(QStringLiteral("A prompt, last"));
    a.save();

    exchange();
    EXPECT_EQ(a.contents(), b.contents());
    EXPECT_EQ(a.find<PNTemplate>(*tpl->id())->title(), QStringLiteral("B title"));
    EXPECT_EQ(a.find<PNTemplate>(*tpl->id())->prompt(), QStringLiteral("A prompt, last"));
}

TEST_F(TwoMachines, deletionAgainstAConcurrentRename) {
    attachBoth();
    const auto renamedLater = sharedTemplate(QStringLiteral("Kept"), QStringLiteral("Whole text"));
    const auto deletedLater = sharedTemplate(QStringLiteral("Gone"), QStringLiteral("Text"));

    // The later writer wins: a rename after the deletion brings the whole record back...
    a.context().deleteObject(a.find<PNTemplate>(*renamedLater->id()));
    a.save();
    b.find<PNTemplate>(*renamedLater->id())->setTitle(QStringLiteral("Renamed"));
    b.save();
    // ...and a deletion after the rename removes it.
    b.find<PNTemplate>(*deletedLater->id())->setTitle(QStringLiteral("Renamed first"));
    b.save();
    a.context().deleteObject(a.find<PNTemplate>(*deletedLater->id()));
    a.save();

    exchange();
    EXPECT_EQ(a.contents(), b.contents());
    const auto back = a.find<PNTemplate>(*renamedLater->id());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("Renamed"));
    EXPECT_EQ(back->prompt(), QStringLiteral("Whole text"));
    EXPECT_FALSE(b.find<PNTemplate>(*deletedLater->id()));
}

TEST_F(TwoMachines, unsavedChangesInMemoryWinOverImportedOnes) {
    attachBoth();
    const auto tpl = sharedTemplate(QStringLiteral("Title"), QStringLiteral("Prompt"));
    const auto editing = b.find<PNTemplate>(*tpl->id());
    editing->setTitle(QStringLiteral("Typing in B")); // not saved yet

    a.find<PNTemplate>(*tpl->id())->setTitle(QStringLiteral("From A"));
    a.find<PNTemplate>(*tpl->id())->setPrompt(QStringLiteral("New prompt from A"));
    a.save();
    a.sync();
    b.sync();
    EXPECT_EQ(editing->title(), QStringLiteral("Typing in B"));
    EXPECT_EQ(editing->prompt(), QStringLiteral("New prompt from A"));
    b.save();
    b.sync();
    a.sync();
    EXPECT_EQ(a.contents(), b.contents());
    EXPECT_EQ(a.find<PNTemplate>(*tpl->id())->title(), QStringLiteral("Typing in B"));
}

// Copies a's device folder into b's sync folder the way a slow engine might: newest first, a file
// half-written under its final name, a temporary file beside it.
TEST(StoreMirror, outOfOrderAndPartialCopiesBetweenTwoFolders) {
    TestSandbox sandbox;
    const QString folderA = sandbox.filePath(QStringLiteral("A")), folderB = sandbox.filePath(QStringLiteral("B"));
    QDir().mkpath(folderA);
    QDir().mkpath(folderB);
    Machine a(sandbox, QStringLiteral("a")), b(sandbox, QStringLiteral("b"));
    a.attach(folderA);
    b.attach(folderB);
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i) {
        ids << *a.chat(QStringLiteral("Prompt %1").arg(i), QStringLiteral("Answer %1").arg(i))->id();
        a.sync();
    }
    a.context().deleteObject(a.find<PNContent>(ids[0]));
    a.save();
    a.sync();

    const QString from = QDir(folderA).filePath(QStringLiteral("Penmoria/") + a.device);
    const QString to = QDir(folderB).filePath(QStringLiteral("Penmoria/") + a.device);
    QDir().mkpath(to);
    QStringList files = QDir(from).entryList({QStringLiteral("*.changes")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 4);
    QFile::copy(QDir(from).filePath(QStringLiteral("device.json")), QDir(to).filePath(QStringLiteral("device.json")));
    // The last two arrive first; the first arrives half-written, with an engine's temporary file.
    QFile::copy(QDir(from).filePath(files[3]), QDir(to).filePath(files[3]));
    QFile::copy(QDir(from).filePath(files[2]), QDir(to).filePath(files[2]));
    QFile whole(QDir(from).filePath(files[0]));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile half(QDir(to).filePath(files[0]));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(bytes.left(bytes.size() / 2));
    half.close();
    QFile temp(QDir(to).filePath(QStringLiteral(".syncthing.") + files[1] + QStringLiteral(".tmp")));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.write(bytes.left(10));
    temp.close();

    QSignalSpy events(&MirrorEventCenter::shared(), &MirrorEventCenter::eventChanged);
    b.sync();
    EXPECT_TRUE(b.context().fetch<PNContent>().isEmpty()); // nothing applied past the gap
    const bool reported = std::any_of(events.cbegin(), events.cend(), [](const QList<QVariant>& args) {
        const auto event = args.at(0).value<MirrorEvent>();
        return event.type == MirrorEvent::importing && event.endDate && !event.succeeded && event.error;
    });
    EXPECT_TRUE(reported);

    // The rest arrives; a later pass takes everything in, in order.
    QFile::remove(QDir(to).filePath(files[0]));
    QFile::copy(QDir(from).filePath(files[0]), QDir(to).filePath(files[0]));
    QFile::remove(temp.fileName());
    QFile::copy(QDir(from).filePath(files[1]), QDir(to).filePath(files[1]));
    b.sync();
    EXPECT_EQ(a.contents(), b.contents());
    EXPECT_EQ(b.context().fetch<PNContent>().size(), 2);
    EXPECT_EQ(integrityCheck(sandbox.filePath(QStringLiteral("b.sqlite"))), QStringLiteral("ok"));

    // What a write cut short by a crash leaves beside a final name is passed over without an error.
    for (const QString& leftover : QStringList{files[3] + QStringLiteral(".Ab12Cd"), QStringLiteral("device.json.Xy34Zw")}) {
        QFile junk(QDir(to).filePath(leftover));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("penmoria-changes 1 cut short");
    }
    events.clear();
    b.sync();
    EXPECT_FALSE(std::any_of(events.cbegin(), events.cend(), [](const QList<QVariant>& args) {
        const auto event = args.at(0).value<MirrorEvent>();
        return event.endDate && !event.succeeded;
    }));
}

TEST_F(TwoMachines, aFolderThatDisappearsLosesNothing) {
    const QString parked = sandbox.filePath(QStringLiteral("parked"));
    attachBoth();

    ASSERT_TRUE(QDir().rename(folder, parked)); // unmounted
    QSignalSpy passes(&a.mirror(), &StoreMirror::passFinished);
    const auto chat = a.chat(QStringLiteral("Offline"), QStringLiteral("still saved"));
    a.sync();
    EXPECT_TRUE(a.find<PNContent>(*chat->id()));
    EXPECT_TRUE(std::any_of(passes.cbegin(), passes.cend(),
                            [](const QList<QVariant>& args) { return !args.at(1).toBool(); }));
    EXPECT_FALSE(QFileInfo::exists(folder)); // the missing folder is never made

    ASSERT_TRUE(QDir().rename(parked, folder)); // back
    a.sync();
    a.sync();
    b.sync();
    EXPECT_TRUE(b.find<PNContent>(*chat->id()));
}

// The device's segment files in the folder: snapshots and log segments.
struct OwnFiles {
    int snapshots = 0;
    int segments = 0;
};
OwnFiles ownFiles(const QString& folder, const QString& device) {
    OwnFiles files;
    const QDir dir(QDir(folder).filePath(MirrorFormat::folderName() + QLatin1Char('/') + device));
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (const auto segment = MirrorFormat::parseSegmentName(name))
            ++(segment->snapshot ? files.snapshots : files.segments);
    }
    return files;
}

TEST_F(TwoMachines, aCompactedLogKeepsEveryChangeAndDeletionForEveryReader) {
    a.mirror().setCompaction(4, 8);
    attachBoth();
    // Each save its own segment.
    const auto saveChat = [&](int i, const QString& response) {
        const QUuid id = *a.chat(QStringLiteral("Chat %1").arg(i), response)->id();
        a.sync();
        return id;
    };
    const QString longAnswer = QStringLiteral("A long answer. ").repeated(150);
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i)
        ids << saveChat(i, longAnswer);
    exchange(); // B has read the first segments
    ASSERT_TRUE(b.find<PNContent>(ids[0]));

    a.context().deleteObject(a.find<PNContent>(ids[0]));
    a.save();
    a.sync();
    a.find<PNContent>(ids[1])->setPrompt(QStringLiteral("Renamed on A"));
    a.save();
    a.sync();
    // Beyond four files the log became one snapshot, the older segments removed after it.
    EXPECT_EQ(ownFiles(folder, a.device).snapshots, 1);
    EXPECT_EQ(ownFiles(folder, a.device).segments, 0);

    // A reader part-way through the old log, and one that never read it, both end as A is.
    b.sync();
    EXPECT_FALSE(b.find<PNContent>(ids[0])) << "the deletion was lost by the compaction";
    EXPECT_EQ(b.contents(), a.contents());
    Machine c{sandbox, QStringLiteral("c")};
    c.attach(folder);
    EXPECT_EQ(c.contents(), a.contents());

    // Short saves after it wait for a log as large as the snapshot, or for too many files.
    for (int i = 3; i < 10; ++i)
        saveChat(i, QStringLiteral("Short"));
    EXPECT_EQ(ownFiles(folder, a.device).snapshots, 1);
    EXPECT_EQ(ownFiles(folder, a.device).segments, 7);
    saveChat(10, QStringLiteral("Short"));
    EXPECT_EQ(ownFiles(folder, a.device).snapshots, 1);
    EXPECT_EQ(ownFiles(folder, a.device).segments, 0);
    b.sync();
    c.sync();
    EXPECT_EQ(b.contents(), a.contents());
    EXPECT_EQ(c.contents(), a.contents());
}

TEST_F(TwoMachines, thePeriodicPassRetriesAFailedExportAndFindsWhatTheWatcherMissed) {
    const QString parked = sandbox.filePath(QStringLiteral("parked"));
    attachBoth();
    // B's watcher reports nothing, as on a network file system.
    auto* watcher = b.mirror().findChild<QFileSystemWatcher*>();
    ASSERT_TRUE(watcher);
    watcher->blockSignals(true);

    ASSERT_TRUE(QDir().rename(folder, parked));
    QSignalSpy passes(&a.mirror(), &StoreMirror::passFinished);
    const QUuid id = *a.chat(QStringLiteral("Saved offline"), QStringLiteral("exported later"))->id();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(passes.cbegin(), passes.cend(), [](const QList<QVariant>& args) {
                return args.at(0).toInt() == MirrorEvent::exporting && !args.at(1).toBool();
            });
        },
        10000));
    ASSERT_TRUE(QDir().rename(parked, folder));

    // Nobody asks for a pass: the timers of both machines carry the chat.
    a.mirror().setPeriodicInterval(300);
    b.mirror().setPeriodicInterval(300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.find<PNContent>(id) != nullptr; }, 20000));
}

TEST_F(TwoMachines, segmentsAppliedAgainChangeNothing) {
    attachBoth();
    const auto kept = a.chat(QStringLiteral("Kept"), QStringLiteral("first"));
    const auto gone = a.chat(QStringLiteral("Gone"), QStringLiteral("deleted later"));
    kept->setResponse(QStringLiteral("edited"));
    a.save();
    a.context().deleteObject(gone);
    a.save();
    exchange();
    const QStringList before = b.contents();
    ASSERT_EQ(before, a.contents());

    // B forgets how far it read (a store restored from a backup) and reads A's whole log again.
    const QString store = b.controller->container().storeDescription().url;
    SqliteDatabase db;
    ASSERT_TRUE(db.open(store).ok());
    ASSERT_TRUE(db.run(QByteArrayLiteral("DELETE FROM mirror_progress")).ok());
    b.sync();
    EXPECT_EQ(b.contents(), before);
    EXPECT_EQ(b.context().fetch<PNContent>().size(), 1);
    EXPECT_EQ(searchIndexFaults(store), QStringList());
}

} // namespace
