/*
 * Drives CloudSyncCellVM through a SyncMonitor fed by hand. QuietInputs stubs out the requests the
 * monitor makes, while FedMonitor emits the inputs' path, account status and mirror event signals
 * and processes events after each, so the row has updated before the test checks it. The first
 * test follows the title, subtitle and symbol name through readiness, setup, import and export
 * events and a lost network. The others choose and forget a sync folder kept in UserDefaults, and
 * check that a folder set by PENMORIA_SYNC_DIR cannot be changed from the row.
 */
#include "CloudSyncCellVM.h"
#include "QtPrinters.h"
#include "SettingsTestSupport.h"
#include "SyncFolder.h"
#include "SyncMonitor.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Both requests do nothing, so the monitor's state changes only through the signals the tests
// emit.
class QuietInputs : public SyncMonitorInputs {
public:
    void startPathMonitor() override {}
    void requestAccountStatus() override {}
};

// A monitor fed by hand, as the mirror, the network and the folder probe would feed it.
struct FedMonitor {
    // The raw pointer stays usable after the monitor takes ownership through unique_ptr, and it
    // lives as long as monitor does; inputs must be declared first so that it exists when monitor
    // is built.
    QuietInputs* inputs = new QuietInputs;
    SyncMonitor monitor{std::unique_ptr<SyncMonitorInputs>(inputs)};

    // An unfinished event passes nullopt as its end; processEvents lets any queued delivery reach
    // the monitor and the row before the caller checks.
    void post(int type, const QDateTime& start, std::optional<QDateTime> end, bool succeeded) {
        MirrorEvent event;
        event.type = type;
        event.startDate = start;
        event.endDate = end;
        event.succeeded = succeeded;
        Q_EMIT inputs->mirrorEventPosted(event);
        QCoreApplication::processEvents();
    }
    // Reports the network path up and the account available, which moves the row off its
    // no-account symbol.
    void ready() {
        Q_EMIT inputs->pathUpdated(true);
        Q_EMIT inputs->accountStatusReceived(AccountStatus::available);
        QCoreApplication::processEvents();
    }
};

TEST(CloudSyncCellTest, FollowsTheImportStateAndTheSummary) {
    TestSandbox sandbox;
    FedMonitor fed;
    CloudSyncCellVM row(fed.monitor);
    QSignalSpy changed(&row, &CloudSyncCellVM::syncChanged);

    // Before any answer: no account known yet.
    EXPECT_EQ(row.title(), QStringLiteral("Sync Did Not Start"));
    EXPECT_EQ(row.subtitle(), QString());
    EXPECT_EQ(row.symbolName(), QStringLiteral("lock.icloud"));

    fed.ready();
    EXPECT_EQ(row.symbolName(), QStringLiteral("bolt.horizontal.icloud")); // ready, nothing started
    // Dates are fixed relative to now, the end twelve seconds after the start, so each expected
    // subtitle can be formatted from them.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-30);
    const QDateTime end = start.addSecs(12);
    fed.post(MirrorEvent::setup, start, end, true);
    EXPECT_EQ(row.symbolName(), QStringLiteral("xmark.icloud")) << "set up, yet no import began";

    fed.post(MirrorEvent::importing, start, std::nullopt, false);
    EXPECT_EQ(row.title(), QStringLiteral("Sync In Progress"));
    // While an import runs, the subtitle shows its start in the locale's short format; once events
    // have finished, it shows their end.
    EXPECT_EQ(row.subtitle(), QLocale().toString(start, QLocale::ShortFormat));
    EXPECT_EQ(row.symbolName(), QStringLiteral("arrow.clockwise.icloud"));

    fed.post(MirrorEvent::importing, start, end, true);
    fed.post(MirrorEvent::exporting, start, end, true);
    EXPECT_EQ(row.title(), QStringLiteral("Sync Successful"));
    EXPECT_EQ(row.subtitle(), QLocale().toString(end, QLocale::ShortFormat));
    EXPECT_EQ(row.symbolName(), QStringLiteral("icloud"));

    fed.post(MirrorEvent::importing, start, end, false);
    EXPECT_EQ(row.title(), QStringLiteral("Sync Failed"));
    EXPECT_EQ(row.subtitle(), QLocale().toString(end, QLocale::ShortFormat));
    // Every change reached the row.
    EXPECT_GE(changed.size(), 7);

    // The network going away shows at once.
    Q_EMIT fed.inputs->pathUpdated(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(row.symbolName(), QStringLiteral("bolt.horizontal.icloud"));
}

TEST(CloudSyncCellTest, ChoosesAndForgetsTheFolder) {
    TestSandbox sandbox;
    ScopedEnvironment env;
    // The variable is cleared so the folder comes only from the setting that the row writes.
    env.unset("PENMORIA_SYNC_DIR");
    FedMonitor fed;
    CloudSyncCellVM row(fed.monitor);
    QSignalSpy folder(&row, &CloudSyncCellVM::folderChanged);
    EXPECT_TRUE(row.canChooseFolder());
    EXPECT_FALSE(row.canForgetFolder());
    EXPECT_TRUE(row.folderDescription().startsWith(QStringLiteral("No sync folder chosen.")));
    // With no folder chosen, the dialog opens at the home directory.
    EXPECT_EQ(row.dialogFolder(), QUrl::fromLocalFile(QDir::homePath()));

    const QString chosen = sandbox.filePath(QStringLiteral("Sync/Penmoria"));
    QDir().mkpath(chosen);
    // Only a local folder counts.
    row.chooseFolder(QUrl(QStringLiteral("https://example.com/share")));
    row.chooseFolder(QUrl());
    // Neither refusal sets a path or emits folderChanged.
    EXPECT_EQ(row.folderPath(), QString());
    EXPECT_EQ(folder.size(), 0);

    row.chooseFolder(QUrl::fromLocalFile(chosen));
    EXPECT_EQ(row.folderPath(), chosen);
    // Choosing writes the path under SyncFolder::settingKey and emits folderChanged once.
    EXPECT_EQ(UserDefaults::standard().stringValue(SyncFolder::settingKey, {}), chosen);
    EXPECT_EQ(row.folderDescription(), QStringLiteral("Sync folder: ") + chosen);
    EXPECT_TRUE(row.canForgetFolder());
    EXPECT_EQ(row.dialogFolder(), QUrl::fromLocalFile(chosen));
    EXPECT_EQ(folder.size(), 1);

    row.forgetFolder();
    EXPECT_EQ(row.folderPath(), QString());
    // Forgetting removes the key instead of storing an empty path, and emits a second
    // folderChanged.
    EXPECT_FALSE(UserDefaults::standard().contains(SyncFolder::settingKey));
    EXPECT_FALSE(row.canForgetFolder());
    EXPECT_EQ(folder.size(), 2);
}

TEST(CloudSyncCellTest, TheEnvironmentsFolderCannotBeChangedHere) {
    TestSandbox sandbox;
    ScopedEnvironment env;
    env.set("PENMORIA_SYNC_DIR", sandbox.filePath(QStringLiteral("from-env")).toUtf8());
    FedMonitor fed;
    CloudSyncCellVM row(fed.monitor);
    EXPECT_FALSE(row.canChooseFolder());
    EXPECT_FALSE(row.canForgetFolder());
    EXPECT_EQ(row.folderDescription(),
              QStringLiteral("Sync folder, set by PENMORIA_SYNC_DIR: ") + sandbox.filePath(QStringLiteral("from-env")));
    // Both calls are ignored: the setting stays absent and the path stays the environment's.
    row.chooseFolder(QUrl::fromLocalFile(sandbox.path()));
    row.forgetFolder();
    EXPECT_FALSE(UserDefaults::standard().contains(SyncFolder::settingKey));
    EXPECT_EQ(row.folderPath(), sandbox.filePath(QStringLiteral("from-env")));
}

} // namespace
