#include "PenmoriaApp.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Start-up runs before the first window: whatever it leaves in the settings file is what the
// workspace finds when it first appears.
class AppStartupTest : public ::testing::Test {
protected:
    UserDefaults& defaults() { return UserDefaults::standard(); }
    QVariant onDisk(const QString& key) {
        defaults().sync();
        return QSettings(defaults().filePath(), QSettings::IniFormat).value(key);
    }
    TestSandbox sandbox;
};

TEST_F(AppStartupTest, FirstLaunchReadsTheRegisteredDefaultsAndStoresOnlyTheLaunchMark) {
    PenmoriaApp app;
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("hapticFeedback"), false));
    EXPECT_EQ(defaults().intValue(QStringLiteral("appOpenCount"), -1), 0);
    EXPECT_FALSE(defaults().boolValue(QStringLiteral("onboardingPresented"), true));
    for (const char* key : {"hapticFeedback", "appOpenCount", "onboardingPresented"})
        EXPECT_FALSE(onDisk(QString::fromLatin1(key)).isValid()) << key;
    // Stored, not merely defaulted: the launch mark is written before any screen exists.
    ASSERT_TRUE(onDisk(QStringLiteral("firstAppOpen")).isValid());
    EXPECT_FALSE(onDisk(QStringLiteral("firstAppOpen")).toBool());
}

TEST_F(AppStartupTest, LaunchAfterALaunchStoresTheMarkFalseAgainAndKeepsTheUsersChoices) {
    defaults().setValue(QStringLiteral("firstAppOpen"), true);
    defaults().setValue(QStringLiteral("hapticFeedback"), false);
    defaults().setValue(QStringLiteral("appOpenCount"), 4);
    defaults().setValue(QStringLiteral("onboardingPresented"), true);
    PenmoriaApp app;
    EXPECT_FALSE(onDisk(QStringLiteral("firstAppOpen")).toBool());
    EXPECT_FALSE(defaults().boolValue(QStringLiteral("firstAppOpen"), true));
    // A stored value wins over the registered default.
    EXPECT_FALSE(defaults().boolValue(QStringLiteral("hapticFeedback"), true));
    EXPECT_EQ(defaults().intValue(QStringLiteral("appOpenCount"), 0), 4);
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("onboardingPresented"), false));
}

} // namespace
