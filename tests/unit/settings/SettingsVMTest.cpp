/*
 * Tests the settings screen's view model against the persisted store. Each test writes through
 * SettingsVM setters or straight into UserDefaults, then checks getters, change signals and the
 * INI file on disk through onDisk. It also covers fallback to defaults for bad stored values, the
 * model-change log line sent to the Console sink, the sync status text for each SyncState, and the
 * URLs and clipboard text from the share and legal rows. OpenedUrls catches the URLs so nothing
 * reaches a real browser or mail client.
 */
#include "AppInformation.h"
#include "Console.h"
#include "QtPrinters.h"
#include "SettingsTestSupport.h"
#include "SettingsVM.h"
#include "TempDir.h"
#include "ThemeColor.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// What the settings file on disk holds under a key, read apart from the running store.
QVariant onDisk(const QString& key) {
    // A separate QSettings opened on the same file shows only what was really written, not what
    // the running store holds in memory.
    QSettings file(UserDefaults::standard().filePath(), QSettings::IniFormat);
    return file.value(key);
}

TEST(SettingsVMTest, EachRowWritesItsKeyAtOnce) {
    TestSandbox sandbox;
    SettingsVM vm;
    // Nothing stored: the switch is on, the pickers show "18+" and "Default".
    EXPECT_TRUE(vm.hapticsEnabled());
    EXPECT_EQ(vm.selectedAgeLevel(), QStringLiteral("18+"));
    // Index 0 because "18+" comes first in ageLevels.
    EXPECT_EQ(vm.selectedAgeLevelIndex(), 0);
    EXPECT_EQ(ThemeColors::label(*ThemeColors::fromRawValue(vm.themeColor())), QStringLiteral("Default"));
    EXPECT_EQ(vm.selectedModel(), QStringLiteral("gpt4o"));
    EXPECT_EQ(vm.ageLevels(), (QStringList{QStringLiteral("18+"), QStringLiteral("14-17"), QStringLiteral("11-13"),
                                           QStringLiteral("4-10")}));

    QSignalSpy haptics(&vm, &SettingsVM::hapticsEnabledChanged);
    QSignalSpy age(&vm, &SettingsVM::selectedAgeLevelChanged);
    QSignalSpy color(&vm, &SettingsVM::themeColorChanged);

    vm.setHapticsEnabled(false);
    // The setter writes at once, with no separate save step needed before the file holds the
    // value.
    EXPECT_EQ(onDisk(QStringLiteral("hapticFeedback")).toString(), QStringLiteral("false"));
    EXPECT_FALSE(vm.hapticsEnabled());
    vm.setSelectedAgeLevel(QStringLiteral("11-13"));
    EXPECT_EQ(onDisk(QStringLiteral("selectedAgeLevel")).toString(), QStringLiteral("11-13"));
    // "11-13" is third in ageLevels, so its index is 2.
    EXPECT_EQ(vm.selectedAgeLevelIndex(), 2);
    vm.setThemeColor(QStringLiteral("teal"));
    EXPECT_EQ(onDisk(QStringLiteral("bubbleColor")).toString(), QStringLiteral("teal"));
    EXPECT_EQ(haptics.size(), 1);
    EXPECT_EQ(age.size(), 1);
    // Exactly one signal per setter call.
    EXPECT_EQ(color.size(), 1);

    // Values that are not among the choices write nothing.
    vm.setSelectedAgeLevel(QStringLiteral("21+"));
    // Matching is case-sensitive: "Teal" is rejected even though "teal" is valid.
    vm.setThemeColor(QStringLiteral("Teal"));
    EXPECT_EQ(onDisk(QStringLiteral("selectedAgeLevel")).toString(), QStringLiteral("11-13"));
    EXPECT_EQ(onDisk(QStringLiteral("bubbleColor")).toString(), QStringLiteral("teal"));

    // A new presentation reads back what the last one stored.
    SettingsVM next;
    EXPECT_FALSE(next.hapticsEnabled());
    EXPECT_EQ(next.selectedAgeLevel(), QStringLiteral("11-13"));
    EXPECT_EQ(next.themeColor(), QStringLiteral("teal"));
    // A fresh instance starts with every sub-screen closed, whatever was stored.
    EXPECT_FALSE(next.supportViewPresented() || next.modelsViewPresented() || next.voicesViewPresented());
}

TEST(SettingsVMTest, AColourChosenElsewhereShowsHere) {
    TestSandbox sandbox;
    SettingsVM vm;
    QSignalSpy color(&vm, &SettingsVM::themeColorChanged);
    QSignalSpy model(&vm, &SettingsVM::selectedModelChanged);
    // The workspace's title menu and the model picker write the same keys.
    ThemeColors::store(ThemeColor::indigo);
    // The model is stored under the key selectedModel2.
    UserDefaults::standard().setValue(QStringLiteral("selectedModel2"), QStringLiteral("grok45"));
    EXPECT_EQ(color.size(), 1);
    EXPECT_EQ(vm.themeColor(), QStringLiteral("indigo"));
    EXPECT_EQ(model.size(), 1);
    EXPECT_EQ(vm.selectedModel(), QStringLiteral("grok45"));
}

TEST(SettingsVMTest, AWrongTypeOrUnknownValueReadsAsTheDefault) {
    struct Case {
        const char* key;
        QVariant stored;
    };
    const Case cases[] = {
        {"hapticFeedback", QStringLiteral("banana")},
        {"hapticFeedback", QVariantList{1, 2}},
        {"selectedAgeLevel", QStringLiteral("21+")},
        {"selectedAgeLevel", 18},
        {"bubbleColor", QStringLiteral("Teal")},
        {"bubbleColor", 3},
        {"selectedModel2", QStringLiteral("gpt-9000")},
        {"selectedModel2", true},
    };
    // Each case gets its own sandbox and writes one bad key, yet all five getters are checked, so
    // one bad value must not disturb the other keys' defaults.
    for (const Case& c : cases) {
        TestSandbox sandbox;
        UserDefaults::standard().setValue(QString::fromLatin1(c.key), c.stored);
        SettingsVM vm;
        EXPECT_TRUE(vm.hapticsEnabled()) << c.key;
        EXPECT_EQ(vm.selectedAgeLevel(), QStringLiteral("18+")) << c.key;
        EXPECT_EQ(vm.selectedAgeLevelIndex(), 0) << c.key;
        EXPECT_EQ(vm.themeColor(), QStringLiteral("standard")) << c.key;
        EXPECT_EQ(vm.selectedModel(), QStringLiteral("gpt4o")) << c.key;
    }
}

TEST(SettingsVMTest, ClosingTheModelPickerNamesTheModelChangedOrNot) {
    TestSandbox sandbox;
    QStringList console;
    // The previous sink is kept so it can be put back; the lambda captures the local list by
    // reference.
    Console::Sink previous = Console::setSink([&](const QString& line) { console.append(line); });
    SettingsVM vm;
    // With nothing stored, the log names the default model.
    vm.logModelChange();
    UserDefaults::standard().setValue(QStringLiteral("selectedModel2"), QStringLiteral("claudeSonnet5"));
    vm.logModelChange();
    // The sink is restored before the checks, so the lambda holding the local list is not left
    // installed.
    Console::setSink(std::move(previous));
    EXPECT_EQ(console, (QStringList{QStringLiteral("Changed model to gpt4o"),
                                    QStringLiteral("Changed model to claudeSonnet5")}));
}

TEST(SettingsVMTest, SyncRowTextForEachState) {
    const QDateTime started(QDate(2026, 3, 4), QTime(17, 5), QTimeZone::utc());
    const QDateTime ended(QDate(2026, 11, 28), QTime(8, 40), QTimeZone::utc());
    struct Case {
        SyncState state;
        const char* status;
        std::optional<QDateTime> date;
    };
    // In-progress shows its start time; finished states show their end time, failed the same with
    // or without an error; the default state has no date.
    const Case cases[] = {
        {SyncState::inProgress(started), "Sync In Progress", started},
        {SyncState::succeeded(started, ended), "Sync Successful", ended},
        {SyncState::failed(started, ended, MirrorError{}), "Sync Failed", ended},
        {SyncState::failed(started, ended, std::nullopt), "Sync Failed", ended},
        {SyncState(), "Sync Did Not Start", std::nullopt},
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    for (const Case& c : cases) {
        const SettingsVM::SyncStatusText text = SettingsVM::syncStatusText(c.state, us);
        EXPECT_EQ(text.status, QString::fromLatin1(c.status));
        ASSERT_EQ(text.date.has_value(), c.date.has_value()) << c.status;
        if (c.date) {
            // The date is the locale's short date and time of the chosen moment.
            EXPECT_EQ(*text.date, us.toString(*c.date, QLocale::ShortFormat)) << c.status;
        }
    }
    // Short date and short time, in the user's locale.
    const QDateTime local(QDate(2026, 3, 4), QTime(17, 5));
    // The same local time goes through two locales to show that the format follows the locale
    // passed in, not the system one.
    const auto shown = [&](const QLocale& locale) {
        return *SettingsVM::syncStatusText(SyncState::succeeded(local, local), locale).date;
    };
    EXPECT_EQ(shown(us), QStringLiteral("3/4/26 5:05 PM"));
    EXPECT_EQ(shown(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("04.03.26 17:05"));
}

TEST(SettingsVMTest, PagesAndSharingOpenWebAndMailAddresses) {
    TestSandbox sandbox;
    OpenedUrls opened;
    SettingsVM vm;
    vm.openReviewPage();
    vm.openPrivacyPolicy();
    vm.openTermsOfUse();
    vm.mailShareLink();
    ASSERT_EQ(opened.urls.size(), 4);
    // The desktop has no store app: the review is the store's web page with its review action.
    EXPECT_EQ(opened.urls.at(0).scheme(), QStringLiteral("https"));
    // The review URL is the share URL with the write-review action added as its query.
    EXPECT_EQ(opened.urls.at(0).query(), QStringLiteral("action=write-review"));
    EXPECT_TRUE(opened.urls.at(0).toString().startsWith(AppInformation::appStoreShareURL()));
    EXPECT_EQ(opened.urls.at(1), QUrl(AppInformation::privacyPolicyURL()));
    EXPECT_EQ(opened.urls.at(2), QUrl(AppInformation::termsOfUseURL()));
    for (const QUrl& url : opened.urls.mid(0, 3))
        EXPECT_TRUE(url.isValid() && !url.host().isEmpty()) << url.toString().toStdString();
    // The share mail carries the store page as its body, with no recipient.
    EXPECT_EQ(opened.urls.at(3).scheme(), QStringLiteral("mailto"));
    // An empty path means the share mail has no recipient.
    EXPECT_EQ(opened.urls.at(3).path(), QString());
    // mid(5) skips "body=", and the rest, once percent-decoded, is the share URL.
    EXPECT_EQ(QUrl::fromPercentEncoding(opened.urls.at(3).query(QUrl::FullyEncoded).mid(5).toLatin1()),
              AppInformation::appStoreShareURL());

    vm.copyShareLink();
    // Copying puts the plain share URL on the system clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), AppInformation::appStoreShareURL());
}

} // namespace
