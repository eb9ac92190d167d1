// Two machines whose sync folders a real Syncthing carries between them, on 127.0.0.1 only.

#include "FetchedResultsModel.h"
#include "LoopbackSyncthing.h"
#include "MirrorTestSupport.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

struct Side {
    QString folder;
    LoopbackSyncthing syncthing;
    Side(const TestSandbox& sandbox, const QString& name)
        : folder(sandbox.filePath(name + QStringLiteral("-folder"))),
          syncthing(sandbox.filePath(name + QStringLiteral("-syncthing"))) {
        // Syncthing's folder marker, made as it would make it.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral(".stfolder")));
    }
};

QStringList conflictCopies(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QStringLiteral(".sync-conflict-")))
            found << path;
    }
    return found;
}

TEST(Syncthing, carriesChatsAndDeletionsBetweenTwoMachines) {
    if (LoopbackSyncthing::executable().isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/setup installs Debian's package)";
    TestSandbox sandbox;
    Side a(sandbox, QStringLiteral("a")), b(sandbox, QStringLiteral("b"));
    QString error;
    if (!a.syncthing.generate(&error) || !b.syncthing.generate(&error))
        GTEST_SKIP() << "syncthing cannot run here: " << qPrintable(error);
    // The generated configuration would announce, relay and listen everywhere: the check sees it.
    EXPECT_TRUE(a.syncthing.loopbackProblems().contains(QStringLiteral("relaysEnabled is not false")));
    EXPECT_TRUE(a.syncthing.loopbackProblems().contains(QStringLiteral("listens on default")));
    const QList<quint16> ports = LoopbackSyncthing::freePorts(4);
    ASSERT_EQ(ports.size(), 4);
    const QString folderId = QStringLiteral("penmoria-test");
    ASSERT_TRUE(a.syncthing.configure(folderId, a.folder, ports[0], ports[1], b.syncthing.deviceId(), ports[2], &error))
        << qPrintable(error);
    ASSERT_TRUE(b.syncthing.configure(folderId, b.folder, ports[2], ports[3], a.syncthing.deviceId(), ports[0], &error))
        << qPrintable(error);
    // Nothing may leave this machine, from the very first start.
    ASSERT_EQ(a.syncthing.loopbackProblems(), QStringList());
    ASSERT_EQ(b.syncthing.loopbackProblems(), QStringList());
    if (!a.syncthing.start(&error) || !b.syncthing.start(&error))
        GTEST_SKIP() << "syncthing cannot start here: " << qPrintable(error);

    Machine machineA(sandbox, QStringLiteral("a")), machineB(sandbox, QStringLiteral("b"));
    machineA.attach(a.folder);
    machineB.attach(b.folder);
    FetchedResultsModel historyB(machineB.context(), PNContent::entity());

    // Saved on A, it arrives in B's history through Syncthing and B's folder watcher alone.
    const auto chat = machineA.chat(QStringLiteral("Carried?"), QStringLiteral("By **Syncthing**."));
    const QUuid id = *chat->id();
    EXPECT_TRUE(QTest::qWaitFor([&] { return historyB.count() == 1; }, 40000))
        << "the chat did not arrive; A's log:\n"
        << qPrintable(a.syncthing.log().right(3000)) << "\nB's log:\n"
        << qPrintable(b.syncthing.log().right(3000));
    ASSERT_TRUE(machineB.find<PNContent>(id));
    EXPECT_EQ(machineB.find<PNContent>(id)->response(), QStringLiteral("By **Syncthing**."));

    // Connected by now: every socket of both instances is on 127.0.0.1.
    int socketsA = 0, socketsB = 0;
    EXPECT_EQ(a.syncthing.nonLoopbackSockets(&socketsA), QStringList());
    EXPECT_EQ(b.syncthing.nonLoopbackSockets(&socketsB), QStringList());
    EXPECT_GE(socketsA, 2) << "the listener and the connection should have been seen";
    EXPECT_GE(socketsB, 2);

    // Deleted on B, it goes from A's store.
    machineB.context().deleteObject(machineB.find<PNContent>(id));
    machineB.save();
    FetchedResultsModel historyA(machineA.context(), PNContent::entity());
    EXPECT_TRUE(QTest::qWaitFor([&] { return historyA.count() == 0; }, 40000)) << "the deletion did not arrive";
    EXPECT_FALSE(machineA.find<PNContent>(id));
    EXPECT_EQ(machineA.contents(), machineB.contents());
    // Each machine wrote only its own files: the engine never had to keep two versions of one.
    EXPECT_EQ(conflictCopies(a.folder) + conflictCopies(b.folder), QStringList());

    EXPECT_EQ(a.syncthing.outwardLogLines() + b.syncthing.outwardLogLines(), QStringList());
    ASSERT_FALSE(a.syncthing.processes().isEmpty());
    a.syncthing.stop();
    b.syncthing.stop();
    EXPECT_EQ(a.syncthing.processes() + b.syncthing.processes(), QList<qint64>()) << "a syncthing process is left";
}

} // namespace
