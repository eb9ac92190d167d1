/*
 * Builds another device's folder in the sync folder by hand and spoils it in one way per case.
 * Each HostileCase's build lambda shapes a RemoteDevice before one sync pass on a local machine.
 * The pass must apply only the case's sound changes and keep the local chat. It must print one
 * console line, emit a failed importing event, leave the store's integrity check at "ok" and
 * change no file outside the local device's folder, the store and config. A second pass must print
 * nothing more.
 */
#include "MirrorEvent.h"
#include "MirrorFormat.h"
#include "MirrorTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace MirrorFormat;

// A remote device written by hand, to be spoiled by each case.
struct RemoteDevice {
    // Set by aggregate initialisation, so every case's device folder sits under the same Penmoria
    // folder, named by a fresh random id.
    QString penmoria; // <sync folder>/Penmoria
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString path() const { return QDir(penmoria).filePath(id); }

    // The default format is the current one; a case passing formatVersion + 1 gets a manifest from
    // a newer writer. mkpath runs first because write() does not create the folder.
    void writeManifest(int format = formatVersion) const {
        QDir().mkpath(path());
        QFile file(QDir(path()).filePath(manifestName()));
        file.open(QIODevice::WriteOnly);
        file.write(encodeManifest({id, QStringLiteral("elsewhere"), QStringLiteral("1.0.0"), format}));
    }
    // Each line gets a new chat id, so every applied line adds a distinct chat; for sequence 2 the
    // change time is 1'700'000'000'002. Passing a string as createdAt gives the wrong-type case.
    static QByteArray chatLine(qint64 sequence, const QJsonValue& createdAt = QJsonValue(qint64(1'700'000'000'000))) {
        return encodeChange({sequence, QStringLiteral("PNContent"), QUuid::createUuid().toString(QUuid::WithoutBraces),
                             1'700'000'000'000 + sequence, false,
                             QJsonObject{{QStringLiteral("prompt"), QStringLiteral("remote %1").arg(sequence)},
                                         {QStringLiteral("createdAt"), createdAt}}});
    }
    // An empty fileName takes the regular segment name; a given name keeps sound content under a
    // bad file name. The path is returned so a case can spoil the file afterwards.
    QString write(const SegmentName& name, const QList<QByteArray>& lines, const QString& fileName = {}) const {
        const QString file = QDir(path()).filePath(fileName.isEmpty() ? segmentFileName(name) : fileName);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(encodeSegment(id, name, lines));
        return file;
    }
    // Three good changes in one segment.
    QString writeGood() const { return write({false, 1, 3}, {chatLine(1), chatLine(2), chatLine(3)}); }
};

// Reads the whole file, lets `change` edit the bytes, then truncates and writes them back, so a
// segment encoded whole can be damaged after the fact.
void rewrite(const QString& path, const std::function<void(QByteArray&)>& change) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    file.close();
    change(bytes);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

struct HostileCase {
    const char* name;
    std::function<void(RemoteDevice&, const TestSandbox&)> build;
    int chatsApplied; // from the parts that are sound
};

const HostileCase hostileCases[] = {
    {"malformed line among good ones",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         d.write({false, 1, 3}, {RemoteDevice::chatLine(1), QByteArray("{\"seq\":2,\"e\":"), RemoteDevice::chatLine(3)});
     },
     2},
    {"truncated segment",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         // Removes the last third: a 300-byte segment keeps 200 bytes, and none of its chats may
         // apply.
         rewrite(d.writeGood(), [](QByteArray& b) { b.chop(b.size() / 3); });
     },
     0},
    {"checksum does not match",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         // Text changed after encoding no longer matches what encodeSegment produced, so all three
         // chats are expected to be refused.
         rewrite(d.writeGood(), [](QByteArray& b) { b.replace("remote 2", "remote X"); });
     },
     0},
    {"a 1 GB segment",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         QFile big(d.writeGood());
         // Grows the good segment to 1 << 30 = 1073741824 bytes; the oversized segment must be
         // refused whole.
         big.resize(qint64(1) << 30); // sparse: costs no disk
     },
     0},
    {"wrong attribute type",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         // Only the first line carries a string createdAt; the second applies, hence 1.
         d.write({false, 1, 2}, {RemoteDevice::chatLine(1, QStringLiteral("yesterday")), RemoteDevice::chatLine(2)});
     },
     1},
    {"sequence number going backwards",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         // Order 2, 1, 3: two of the three lines are expected to apply.
         d.write({false, 1, 3}, {RemoteDevice::chatLine(2), RemoteDevice::chatLine(1), RemoteDevice::chatLine(3)});
     },
     2},
    {"written by a newer format",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest(formatVersion + 1);
         d.writeGood();
     },
     0},
    {"device folder that is no device id",
     [](RemoteDevice& d, const TestSandbox&) {
         // The folder gets no manifest, and its name holds a control character and "..".
         d.id = QStringLiteral("evil\x01..name");
         QDir().mkpath(d.path());
     },
     0},
    {"file name with control characters",
     [](RemoteDevice& d, const TestSandbox&) {
         d.writeManifest();
         d.write({false, 1, 3}, {RemoteDevice::chatLine(1), RemoteDevice::chatLine(2), RemoteDevice::chatLine(3)},
                 QStringLiteral("0001\n-\t.changes"));
     },
     0},
    {"device folder linked to a folder outside",
     [](RemoteDevice& d, const TestSandbox& sandbox) {
         // Same id, sound contents, but reached only through a symbolic link from inside the sync
         // folder.
         RemoteDevice outside{sandbox.filePath(QStringLiteral("outside")), d.id};
         outside.writeManifest();
         outside.writeGood();
         QDir().mkpath(d.penmoria);
         QFile::link(outside.path(), d.path());
     },
     0},
};

// Lets googletest print a case by its name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Every file in the sandbox with its size and time, but for the store and this machine's own folder.
QStringList otherFiles(const TestSandbox& sandbox, const QString& ownDevice) {
    // Size and modification time make any write visible; sorting makes the before/after comparison
    // independent of iteration order. Paths are skipped by substring match.
    QStringList files;
    QDirIterator it(sandbox.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(ownDevice) || path.contains(QStringLiteral(".sqlite")) || path.contains(QStringLiteral("/config/")))
            continue;
        files << path + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ') +
                     QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

class HostileFolder : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFolder, isSkippedReportedAndHarmsNothing) {
    TestSandbox sandbox;
    const QString folder = sandbox.filePath(QStringLiteral("SyncFolder"));
    QDir().mkpath(folder);
    Machine local(sandbox, QStringLiteral("local"));
    const auto mine = local.chat(QStringLiteral("Mine"), QStringLiteral("kept"));
    local.attach(folder);

    RemoteDevice remote{QDir(folder).filePath(QStringLiteral("Penmoria"))};
    GetParam().build(remote, sandbox);
    // Taken after the case is built and before the pass, so only the pass's own writes count.
    const QStringList before = otherFiles(sandbox, local.device);
    ConsoleCapture console;
    QSignalSpy events(&MirrorEventCenter::shared(), &MirrorEventCenter::eventChanged);
    local.sync();

    // One for the local chat "Mine" plus the case's sound changes.
    EXPECT_EQ(local.context().fetch<PNContent>().size(), 1 + GetParam().chatsApplied);
    EXPECT_TRUE(local.find<PNContent>(*mine->id()));
    EXPECT_EQ(console.lines.size(), 1) << qPrintable(console.lines.join(QLatin1Char('\n')));
    const bool failed = std::any_of(events.cbegin(), events.cend(), [](const QList<QVariant>& args) {
        const auto event = args.at(0).value<MirrorEvent>();
        return event.type == MirrorEvent::importing && event.endDate && !event.succeeded && event.error;
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(integrityCheck(sandbox.filePath(QStringLiteral("local.sqlite"))), QStringLiteral("ok"));
    // Nothing was written outside this machine's own folder.
    EXPECT_EQ(otherFiles(sandbox, local.device), before);

    // The next pass reports nothing new on the console.
    local.sync();
    // The same fault found again is not printed again.
    EXPECT_EQ(console.lines.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(StoreMirror, HostileFolder, ::testing::ValuesIn(hostileCases), [](const auto& info) {
    // Maps every non-alphanumeric character to '_': "a 1 GB segment" becomes "a_1_GB_segment". The
    // cast keeps std::isalnum away from negative char values.
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

} // namespace
