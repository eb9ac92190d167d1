/*
 * Tests how SyncMonitor turns network, account and mirror-event reports into per-kind sync states
 * and one summary status, and how the desktop inputs derive an account status from the chosen sync
 * folder. FakeInputs stands in for the real inputs: tests emit its inherited signals by hand, then
 * call settle() so the monitor's slots run before any field is read. The summary rules sit in one
 * table that runs as a parameterized test, one instance per row. The folder tests use TestSandbox,
 * set a path on the shared SyncFolder, and post events through the shared MirrorEventCenter so
 * they reach DesktopSyncInputs.
 */
#include "Symbols.h"
#include "SyncMonitor.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The two request overrides only count their calls, so a test can check how often the monitor
// starts the path monitor or asks for the account status.
class FakeInputs : public SyncMonitorInputs {
public:
    int pathMonitorStarts = 0;
    int accountQueries = 0;
    void startPathMonitor() override { ++pathMonitorStarts; }
    void requestAccountStatus() override { ++accountQueries; }
};

// Fixed times five seconds apart, so the SyncState values a test expects, built from t0 and t1,
// compare equal to the ones made from eventFor's events.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QDateTime t1 = t0.addSecs(5);
const MirrorError diskFull{QStringLiteral("No space left on device")};

enum class S { notStarted, inProgress, succeeded, failedWithError, failedWithoutError };

// Starts from a start date of t0 and reshapes it per state; for example, failedWithError gives
// start t0, end t1 and error diskFull, with succeeded left at its default.
MirrorEvent eventFor(int type, S state) {
    MirrorEvent event;
    event.type = type;
    event.startDate = t0;
    switch (state) {
    case S::notStarted: event.startDate.reset(); break;
    case S::inProgress: break;
    // The comma operator joins both assignments into the one statement before break.
    case S::succeeded: event.endDate = t1, event.succeeded = true; break;
    case S::failedWithError: event.endDate = t1, event.error = diskFull; break;
    case S::failedWithoutError: event.endDate = t1; break;
    }
    return event;
}

// The monitor owns inputs through the unique_ptr, and the raw pointer stays so the test can emit
// signals and read counters; inputs is declared first, so it is already set when monitor is
// initialized from it.
struct Monitored {
    FakeInputs* inputs = new FakeInputs;
    SyncMonitor monitor{std::unique_ptr<SyncMonitorInputs>(inputs)};

    // Runs pending events, so that queued slot calls reach the monitor's fields before the test
    // reads them.
    void settle() { QCoreApplication::processEvents(); }
};

// An empty network or account means that report is never emitted; color is a function because the
// expected color is compared with what a Colors function returns.
struct SummaryCase {
    const char* name;
    std::optional<bool> network;
    std::optional<AccountStatus> account;
    S setup, import, exportState;
    SyncSummaryStatus::Case expected;
    const char* symbol;
    const DynamicColor& (*color)();
    bool needsAttention;
};

using A = AccountStatus;
using C = SyncSummaryStatus;

const SummaryCase summaryCases[] = {
    {"nothing reported yet", {}, {}, S::notStarted, S::notStarted, S::notStarted,
     C::accountNotAvailable, "lock.icloud", Colors::gray, false},
    {"network unknown, account available, nothing started", {}, A::available, S::notStarted, S::notStarted,
     S::notStarted, C::notStarted, "bolt.horizontal.icloud", Colors::gray, false},
    {"no network wins over everything", false, A::available, S::failedWithError, S::failedWithError,
     S::succeeded, C::noNetwork, "bolt.horizontal.icloud", Colors::gray, false},
    {"no network and no account", false, {}, S::notStarted, S::notStarted, S::notStarted, C::noNetwork,
     "bolt.horizontal.icloud", Colors::gray, false},
    {"folder not writable", true, A::restricted, S::succeeded, S::succeeded, S::succeeded,
     C::accountNotAvailable, "lock.icloud", Colors::gray, false},
    {"no folder chosen", true, A::noAccount, S::succeeded, S::succeeded, S::succeeded, C::accountNotAvailable,
     "lock.icloud", Colors::gray, false},
    {"ready but no import begun", true, A::available, S::succeeded, S::notStarted, S::notStarted,
     C::notSyncing, "xmark.icloud", Colors::red, true},
    {"failed import with an error", true, A::available, S::succeeded, S::failedWithError, S::succeeded,
     C::error, "exclamationmark.icloud", Colors::red, true},
    {"failed setup with an error", true, A::available, S::failedWithError, S::notStarted, S::notStarted,
     C::error, "exclamationmark.icloud", Colors::red, true},
    {"failed export with an error", true, A::available, S::succeeded, S::succeeded, S::failedWithError,
     C::error, "exclamationmark.icloud", Colors::red, true},
    {"an error does not count while the network is unknown", {}, A::available, S::notStarted,
     S::failedWithError, S::succeeded, C::unknown, "icloud.slash", Colors::red, true},
    {"unknown network, work in progress", {}, A::available, S::succeeded, S::failedWithError, S::inProgress,
     C::inProgress, "arrow.clockwise.icloud", Colors::gray, false},
    {"a failure without an error is no sync error", true, A::available, S::succeeded, S::failedWithoutError,
     S::succeeded, C::unknown, "icloud.slash", Colors::red, true},
    {"import in progress", true, A::available, S::succeeded, S::inProgress, S::notStarted, C::inProgress,
     "arrow.clockwise.icloud", Colors::gray, false},
    {"import and export succeeded, setup never seen", true, A::available, S::notStarted, S::succeeded,
     S::succeeded, C::succeeded, "icloud", Colors::green, false},
    {"everything succeeded", true, A::available, S::succeeded, S::succeeded, S::succeeded, C::succeeded,
     "icloud", Colors::green, false},
};

// gtest prints a failing parameter with this, so the row's name is shown instead of its raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

// Reports go out in a fixed order (network, account, then setup, import and export events);
// summary.isInProgress() must be true only for rows that expect inProgress.
TEST_P(SummaryTest, reducesTheInputsToOneSummary) {
    const SummaryCase& c = GetParam();
    Monitored m;
    if (c.network)
        Q_EMIT m.inputs->pathUpdated(*c.network);
    if (c.account)
        Q_EMIT m.inputs->accountStatusReceived(*c.account);
    Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::setup, c.setup));
    Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::importing, c.import));
    Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::exporting, c.exportState));
    m.settle();

    const SyncSummaryStatus summary = m.monitor.summaryStatus();
    EXPECT_EQ(summary.value(), c.expected);
    EXPECT_EQ(summary.symbolName(), QString::fromLatin1(c.symbol));
    EXPECT_EQ(summary.color(), c.color());
    EXPECT_EQ(summary.needsAttention(), c.needsAttention);
    EXPECT_EQ(summary.isInProgress(), c.expected == C::inProgress);
}

// gtest test names may hold only letters, digits and underscores, so any other character becomes
// '_'; "no network and no account" becomes "no_network_and_no_account".
INSTANTIATE_TEST_SUITE_P(SyncMonitor, SummaryTest, ::testing::ValuesIn(summaryCases),
                         [](const auto& info) {
                             std::string name;
                             // isalnum takes an unsigned char value, so a negative char, from a
                             // byte above 127, is cast first.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(SyncMonitor, everySummaryHasAGlyph) {
    // Walks every integer from noNetwork to unknown as a Case and requires Symbols to know a
    // codepoint for each symbol name.
    for (int i = int(C::noNetwork); i <= int(C::unknown); ++i) {
        const QString symbol = SyncSummaryStatus(C::Case(i)).symbolName();
        EXPECT_TRUE(Symbols::codepoint(symbol).has_value()) << qPrintable(symbol);
    }
}

// The constructor must start the path monitor and ask for the account status exactly once.
TEST(SyncMonitor, startsListeningWhenMadeAndWritesOnlyOnItsOwnTurn) {
    Monitored m;
    EXPECT_EQ(m.inputs->pathMonitorStarts, 1);
    EXPECT_EQ(m.inputs->accountQueries, 1);

    // Reports from another thread reach the fields only through the monitor's event loop.
    std::thread worker([&] {
        Q_EMIT m.inputs->pathUpdated(true);
        Q_EMIT m.inputs->accountStatusReceived(AccountStatus::available);
        Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::importing, S::inProgress));
    });
    // After the join all three reports have been emitted, yet the fields stay unset until
    // settle(), because calls from another thread wait in the monitor's event queue.
    worker.join();
    EXPECT_FALSE(m.monitor.networkAvailable().has_value());
    EXPECT_EQ(m.monitor.importState(), SyncState());

    int summaryChanges = 0;
    // Connected only after the worker is done, so it counts just the changes made while settle()
    // delivers the queued reports: one each for network, account and import, three in all.
    QObject::connect(&m.monitor, &SyncMonitor::summaryStatusChanged, [&] { ++summaryChanges; });
    m.settle();
    EXPECT_EQ(m.monitor.networkAvailable(), true);
    EXPECT_EQ(m.monitor.iCloudAccountStatus(), AccountStatus::available);
    EXPECT_EQ(m.monitor.importState(), SyncState::inProgress(t0));
    EXPECT_EQ(summaryChanges, 3);
}

// Each step posts one event and checks the state it leaves, so the order of the steps matters.
TEST(SyncMonitor, eventsBecomeStates) {
    Monitored m;
    const MirrorError earlier{QStringLiteral("earlier")};
    Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::exporting, S::failedWithError));
    m.settle();
    EXPECT_EQ(m.monitor.exportState(), SyncState::failed(t0, t1, diskFull));
    EXPECT_EQ(m.monitor.lastError(), diskFull);

    Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::importing, S::inProgress));
    m.settle();
    EXPECT_EQ(m.monitor.importState(), SyncState::inProgress(t0));

    // Ended without success and without an error: failed, and the last error stays.
    Q_EMIT m.inputs->mirrorEventPosted(eventFor(MirrorEvent::importing, S::failedWithoutError));
    m.settle();
    EXPECT_EQ(m.monitor.importState(), SyncState::failed(t0, t1, std::nullopt));
    EXPECT_EQ(m.monitor.lastError(), diskFull);

    // No start date: the state goes back to notStarted, even with an end date.
    MirrorEvent endOnly = eventFor(MirrorEvent::importing, S::succeeded);
    endOnly.startDate.reset();
    Q_EMIT m.inputs->mirrorEventPosted(endOnly);
    m.settle();
    EXPECT_EQ(m.monitor.importState(), SyncState());

    // Another kind of work: no state changes, but its error is kept.
    MirrorEvent other = eventFor(7, S::failedWithError);
    other.error = earlier;
    Q_EMIT m.inputs->mirrorEventPosted(other);
    m.settle();
    EXPECT_EQ(m.monitor.setupState(), SyncState());
    EXPECT_EQ(m.monitor.importState(), SyncState());
    EXPECT_EQ(m.monitor.exportState(), SyncState::failed(t0, t1, diskFull));
    EXPECT_EQ(m.monitor.lastError(), earlier);
}

// A failed query records its error and leaves the status empty, so the summary is
// accountNotAvailable.
TEST(SyncMonitor, failedAccountQueryKeepsTheStatus) {
    Monitored m;
    Q_EMIT m.inputs->accountStatusFailed(diskFull);
    m.settle();
    EXPECT_FALSE(m.monitor.iCloudAccountStatus().has_value());
    EXPECT_EQ(m.monitor.iCloudAccountStatusUpdateError(), diskFull);
    EXPECT_EQ(m.monitor.summaryStatus(), C::accountNotAvailable);

    // A failure after a received status keeps that status.
    Q_EMIT m.inputs->accountStatusReceived(AccountStatus::available);
    Q_EMIT m.inputs->accountStatusFailed(MirrorError{QStringLiteral("later")});
    m.settle();
    EXPECT_EQ(m.monitor.iCloudAccountStatus(), AccountStatus::available);
}

// Three changes come 150 ms apart; the single query already counted is the one from the
// constructor.
TEST(SyncMonitor, accountChangesCloseTogetherCauseOneQueryHalfASecondAfterTheLast) {
    Monitored m;
    QElapsedTimer clock;
    clock.start();
    qint64 lastChange = 0;
    for (int i = 0; i < 3; ++i) {
        Q_EMIT m.inputs->accountChanged();
        lastChange = clock.elapsed();
        QTest::qWait(150);
    }
    // 150 ms from the loop plus 200 ms gives at least 350 ms after the last change, still short of
    // 500, so no new query may have been made yet.
    QTest::qWait(200); // at least 350 ms after the last change
    EXPECT_EQ(m.inputs->accountQueries, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.inputs->accountQueries == 2; }, 3000));
    EXPECT_GE(clock.elapsed() - lastChange, 500);
    // Another 700 ms with no new query shows the three changes gave exactly one.
    QTest::qWait(700);
    EXPECT_EQ(m.inputs->accountQueries, 2);
}

// The desktop's account: the chosen sync folder as it is on disk.
struct FolderCase {
    const char* name;
    QString (*path)(const TestSandbox&);
    AccountStatus expected;
};

// Each row gives a path maker and the status SyncFolder::probe must return for it.
const FolderCase folderCases[] = {
    {"none chosen", [](const TestSandbox&) { return QString(); }, AccountStatus::noAccount},
    {"writable folder", [](const TestSandbox& s) { return s.path(); }, AccountStatus::available},
    {"missing folder", [](const TestSandbox& s) { return s.filePath(QStringLiteral("unmounted")); },
     AccountStatus::couldNotDetermine},
    {"a file, not a folder", [](const TestSandbox& s) { return s.filePath(QStringLiteral("config/Penmoria.ini")); },
     AccountStatus::couldNotDetermine},
    // Readable, never writable, even for root.
    {"read-only folder", [](const TestSandbox&) { return QStringLiteral("/proc/self"); }, AccountStatus::restricted},
};

// The config write puts a file inside the sandbox for the "a file, not a folder" row to point at.
TEST(SyncFolderAccount, probesTheFolder) {
    TestSandbox sandbox;
    UserDefaults::standard().setValue(QStringLiteral("probe"), 1); // makes the config file
    UserDefaults::standard().sync();
    for (const FolderCase& c : folderCases) {
        EXPECT_EQ(SyncFolder::probe(c.path(sandbox)), c.expected) << c.name;
    }
    // Probing must leave no .penmoria-probe files behind in the folder it tested.
    EXPECT_EQ(QDir(sandbox.path()).entryList(QStringList{QStringLiteral(".penmoria-probe*")}, QDir::Hidden | QDir::Files),
              QStringList());
}

// The path is cleared before the monitor is made, so its first status is noAccount; each later
// setPath must lead to a fresh status without any other call.
TEST(SyncFolderAccount, choosingAFolderIsAnAccountChange) {
    TestSandbox sandbox;
    qunsetenv("PENMORIA_SYNC_DIR");
    SyncFolder::shared().setPath(QString());
    SyncMonitor monitor(std::make_unique<DesktopSyncInputs>());
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.iCloudAccountStatus() == AccountStatus::noAccount; }, 3000));

    SyncFolder::shared().setPath(sandbox.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.iCloudAccountStatus() == AccountStatus::available; }, 3000));
    SyncFolder::shared().setPath(sandbox.filePath(QStringLiteral("gone")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return monitor.iCloudAccountStatus() == AccountStatus::couldNotDetermine; }, 3000));
    EXPECT_EQ(monitor.summaryStatus(), C::accountNotAvailable);
}

// Renaming the parent away acts like an unmounted drive; renaming it back must make the folder
// available again.
TEST(SyncFolderAccount, followsTheFolderVanishingAndComingBack) {
    TestSandbox sandbox;
    qunsetenv("PENMORIA_SYNC_DIR");
    const QString drive = sandbox.filePath(QStringLiteral("Drive")), folder = drive + QStringLiteral("/Sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    SyncFolder::shared().setPath(folder);
    SyncMonitor monitor(std::make_unique<DesktopSyncInputs>());
    const auto becomes = [&](AccountStatus status) {
        return QTest::qWaitFor([&] { return monitor.iCloudAccountStatus() == status; }, 5000);
    };
    ASSERT_TRUE(becomes(AccountStatus::available));

    // The whole drive goes (unmounted), then comes back.
    ASSERT_TRUE(QDir().rename(drive, drive + QStringLiteral("-away")));
    EXPECT_TRUE(becomes(AccountStatus::couldNotDetermine));
    EXPECT_EQ(monitor.summaryStatus(), C::accountNotAvailable);
    ASSERT_TRUE(QDir().rename(drive + QStringLiteral("-away"), drive));
    EXPECT_TRUE(becomes(AccountStatus::available));

    // Only the folder goes, then is made again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(becomes(AccountStatus::couldNotDetermine));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(becomes(AccountStatus::available));
    // The path goes back to empty, so later tests in this process do not start with this sandbox
    // folder.
    SyncFolder::shared().setPath(QString());
}

// Watchers miss a network share going away; the mirror's passes do not.
TEST(SyncFolderAccount, failedPassesAndSetUpsAskForTheAccountAgain) {
    TestSandbox sandbox;
    DesktopSyncInputs inputs;
    QSignalSpy changes(&inputs, &SyncMonitorInputs::accountChanged);
    // Ended import or export passes, with or without an error, and ended setups ask for the
    // account again; successful passes and work still in progress do not.
    const struct {
        int type;
        S state;
        bool asks;
    } cases[] = {
        {MirrorEvent::importing, S::failedWithError, true},  {MirrorEvent::exporting, S::failedWithoutError, true},
        {MirrorEvent::importing, S::succeeded, false},       {MirrorEvent::exporting, S::inProgress, false},
        {MirrorEvent::setup, S::inProgress, false},          {MirrorEvent::setup, S::succeeded, true},
        {MirrorEvent::setup, S::failedWithError, true},
    };
    // The spy is cleared before each post, so one accountChanged per case shows up as a size of
    // exactly 1.
    for (const auto& c : cases) {
        changes.clear();
        MirrorEventCenter::shared().post(eventFor(c.type, c.state));
        EXPECT_EQ(changes.size(), c.asks ? 1 : 0) << "type " << c.type << " state " << int(c.state);
    }
}

// An event posted on a worker thread reaches the monitor through its event loop, which qWaitFor
// keeps running until setupState turns succeeded.
TEST(SyncFolderAccount, mirrorEventsReachTheMonitorFromAnyThread) {
    TestSandbox sandbox;
    SyncMonitor monitor(std::make_unique<DesktopSyncInputs>());
    std::thread worker([] { MirrorEventCenter::shared().post(eventFor(MirrorEvent::setup, S::succeeded)); });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.setupState() == SyncState::succeeded(t0, t1); }, 3000));
}

} // namespace
