/*
 * Steps the first-run pager through six fixed pages. The index is clamped on every write, and the
 * primary button's label follows from it. A forward step on the last page becomes a request to
 * close instead of a page change.
 */
#include "OnboardingPager.h"

#include "Haptics.h"
#include "UserDefaults.h"

#include <QVariantMap>

OnboardingPager::OnboardingPager(QObject* parent) : QObject(parent) {}

void OnboardingPager::setSelection(int selection) {
    // Clamping comes before the equality check, so setSelection(9) lands on 5 and -1 lands on 0.
    // An out-of-range write while already on that end page then emits nothing.
    selection = qBound(0, selection, lastSelection());
    if (selection == m_selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

QVariantList OnboardingPager::pages() const {
    // Image names are read as Latin-1, while titles and subtitles are read as UTF-8.
    const auto page = [](const char* image, bool isAppIcon, const char* title, const char* subtitle) {
        return QVariantMap{
            {QStringLiteral("image"), QString::fromLatin1(image)},
            {QStringLiteral("isAppIcon"), isAppIcon},
            {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("subtitle"), QString::fromUtf8(subtitle)},
        };
    };
    return {
        page("appIconPreview", true, "Welcome to Penmoria",
             "Turn ideas, notes, and rough drafts into clear writing with less effort."),
        page("onboardingDraft", false, "Beat the blank page",
             "Start with a sentence, a few notes, or a messy thought. Penmoria helps turn it into a useful first draft."),
        page("onboardingPolish", false, "Sound clear and confident",
             "Rewrite, shorten, expand, or polish your words so every message feels easier to read."),
        page("onboardingSearch", false, "Find answers faster",
             "Use Search Mode and chat to bring current context, summaries, and explanations into your writing flow."),
        page("onboardingTemplates", false, "Save time on repeat work",
             "Templates help you reuse the prompts and formats you rely on, from emails to posts to project notes."),
        page("onboardingFinish", false, "Finish with momentum",
             "Move from draft to final version faster, then copy or export your work when it is ready to share."),
    };
}

QString OnboardingPager::primaryButtonLabel() const {
    if (m_selection == 0)
        return QStringLiteral("Get Started");
    // The first-page test runs first; with lastSelection at 5, the two tests never match the same
    // index.
    if (m_selection == lastSelection())
        return QStringLiteral("Start Writing");
    return QStringLiteral("Continue");
}

void OnboardingPager::advance() {
    // The haptic plays on every press, including the one that closes the pager.
    selectionHapticIfEnabled();
    if (m_selection >= lastSelection()) {
        // The selection stays on the last page; closing is left to whoever handles this signal.
        Q_EMIT dismissRequested();
        return;
    }
    setSelection(m_selection + 1);
}

void OnboardingPager::goBack() {
    if (m_selection >= 1)
        setSelection(m_selection - 1);
}

void OnboardingPager::markOnboardingPresented() const {
    // Stores true under onboardingPresentedKey; nothing in this class reads it back.
    UserDefaults::standard().setValue(onboardingPresentedKey, true);
}
