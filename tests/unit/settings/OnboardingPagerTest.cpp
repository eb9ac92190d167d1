/*
 * Checks the onboarding pager as a user walks it: its fixed list of six pages, the primary
 * button's label and haptic on each page, the clamping of back taps and swipes, and when it asks
 * to close. Each page is read as a QVariantMap with keys for title, subtitle, image and isAppIcon.
 * The pager is driven only through advance, goBack and setSelection, with a QSignalSpy counting
 * dismissRequested. The haptic tests turn the hapticFeedback key on or off in UserDefaults before
 * advancing. The last test reads the settings file apart from the running store to prove that the
 * seen flag reached disk.
 */
#include "Haptics.h"
#include "OnboardingPager.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(OnboardingPagerTest, SixPagesInOrder) {
    OnboardingPager pager;
    const QVariantList pages = pager.pages();
    ASSERT_EQ(pages.size(), 6);
    // The last page index is one less than the page count, so 6 pages give 5.
    EXPECT_EQ(pager.lastSelection(), 5);
    const std::pair<const char*, const char*> texts[] = {
        {"Welcome to Penmoria", "Turn ideas, notes, and rough drafts into clear writing with less effort."},
        {"Beat the blank page", "Start with a sentence, a few notes, or a messy thought. Penmoria helps turn it into a useful first draft."},
        {"Sound clear and confident", "Rewrite, shorten, expand, or polish your words so every message feels easier to read."},
        {"Find answers faster", "Use Search Mode and chat to bring current context, summaries, and explanations into your writing flow."},
        {"Save time on repeat work", "Templates help you reuse the prompts and formats you rely on, from emails to posts to project notes."},
        {"Finish with momentum", "Move from draft to final version faster, then copy or export your work when it is ready to share."},
    };
    QStringList images;
    for (int i = 0; i < 6; ++i) {
        const QVariantMap page = pages.at(i).toMap();
        EXPECT_EQ(page.value(QStringLiteral("title")).toString(), QString::fromUtf8(texts[i].first)) << i;
        EXPECT_EQ(page.value(QStringLiteral("subtitle")).toString(), QString::fromUtf8(texts[i].second)) << i;
        // Only page 0 shows the app icon; every other page has false here.
        EXPECT_EQ(page.value(QStringLiteral("isAppIcon")).toBool(), i == 0) << i;
        images.append(page.value(QStringLiteral("image")).toString());
    }
    EXPECT_EQ(images.first(), QStringLiteral("appIconPreview"));
    // Putting the six image names in a set gives 6 only if no two pages share one.
    EXPECT_EQ(QSet<QString>(images.begin(), images.end()).size(), 6) << "each page has its own picture";
}

TEST(OnboardingPagerTest, ClosesOnlyFromTheLastPage) {
    TestSandbox sandbox;
    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), true);
    // Counts start at zero, so the haptic totals below count only this pager's taps.
    Haptics::shared().resetCounts();
    OnboardingPager pager;
    QSignalSpy dismiss(&pager, &OnboardingPager::dismissRequested);

    // Page 0: the back button does nothing.
    EXPECT_FALSE(pager.canGoBack());
    // On page 0 goBack does nothing, and the selection stays 0.
    pager.goBack();
    EXPECT_EQ(pager.selection(), 0);

    const char* labels[] = {"Get Started", "Continue", "Continue", "Continue", "Continue", "Start Writing"};
    // Six taps from page 0: the first five move one page on each, and the sixth tap on page 5
    // leaves the selection there.
    for (int page = 0; page <= 5; ++page) {
        EXPECT_EQ(pager.selection(), page);
        EXPECT_EQ(pager.primaryButtonLabel(), QString::fromLatin1(labels[page])) << page;
        EXPECT_EQ(dismiss.size(), 0) << "closed before the last page";
        pager.advance();
    }
    EXPECT_EQ(pager.selection(), 5);
    // Only the tap on the last page asked to close, and it did so once.
    EXPECT_EQ(dismiss.size(), 1);
    // Every tap of the button gives the haptic; the back button never does.
    EXPECT_EQ(Haptics::shared().selectionCount(), 6);
    pager.goBack();
    // Going back from the last page gives page 4, whose label returns to Continue.
    EXPECT_EQ(pager.selection(), 4);
    EXPECT_EQ(pager.primaryButtonLabel(), QStringLiteral("Continue"));
    EXPECT_EQ(Haptics::shared().selectionCount(), 6);

    // A swipe moves the selection within the pages only.
    pager.setSelection(9);
    // Out-of-range selections clamp to the ends: 9 becomes 5 and -2 becomes 0.
    EXPECT_EQ(pager.selection(), 5);
    pager.setSelection(-2);
    EXPECT_EQ(pager.selection(), 0);

    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), false);
    // With the key off, advance still runs but adds no haptic.
    pager.advance();
    EXPECT_EQ(Haptics::shared().selectionCount(), 6);
}

TEST(OnboardingPagerTest, GoingAwayMarksOnboardingSeenOnDisk) {
    TestSandbox sandbox;
    UserDefaults::standard().registerDefaults({{QStringLiteral("onboardingPresented"), false}});
    // The fallback true is passed, yet false comes back, so the registered default is the value
    // being read.
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("onboardingPresented"), true));
    OnboardingPager pager;
    pager.markOnboardingPresented();
    QSettings file(UserDefaults::standard().filePath(), QSettings::IniFormat);
    // An INI file keeps the bool as text, so the raw value on disk reads as "true".
    EXPECT_EQ(file.value(QStringLiteral("onboardingPresented")).toString(), QStringLiteral("true"));
}

} // namespace
