// Renders the main states of the workspace, the first-run pager, the templates sheet and the
// settings offscreen to PNG files (scripts/screenshots).
#include "Colors.h"
#include "ScreenDriver.h"
#include "StaticQmlModules.h"
#include "TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <utility>

namespace {

// A chat answer that uses a heading, emphasis, a table with left, centre and right alignment, a
// fenced code block holding angle brackets, a task list and a quote with a link, so the first
// screenshot shows each block kind.
const char* kAnswer =
    "## Dogs and cats compared\n\n"
    "Both make **great companions**; the right one depends on your *routine*.\n\n"
    "| Trait | Dogs | Cats |\n"
    "|:------|:----:|-----:|\n"
    "| Exercise | Daily walks | Indoor play |\n"
    "| Grooming | Weekly | Mostly self |\n"
    "| Alone time | A few hours | A full day |\n\n"
    "A tiny helper to pick one:\n\n"
    "```python\n"
    "def pick_pet(hours_home: int) -> str:\n"
    "    # <dog> needs company, <cat> is fine alone\n"
    "    return \"dog\" if hours_home > 6 else \"cat\"\n"
    "```\n\n"
    "- [x] Check your lease allows pets\n"
    "- [ ] Visit a shelter this weekend\n\n"
    "> Adopt, don't shop. See [the guide](https://example.com/adopt).\n";

// The escapes are UTF-8 bytes; answered decodes them with fromUtf8.
const char* kWorldAnswer =
    "Hello in two languages \xF0\x9F\x91\x8B\xF0\x9F\x8C\x8F\n\n"
    "- Korean: \xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94 (annyeonghaseyo) \xF0\x9F\x87\xB0\xF0\x9F\x87\xB7\n"
    "- Chinese: \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C (n\xC7\x90 h\xC7\x8Eo, sh\xC3\xACji\xC3\xA8) \xF0\x9F\x8E\x89\n\n"
    "**\xE6\xBC\xA2\xE5\xAD\x97** and **\xED\x95\x9C\xEA\xB8\x80** in bold, `\xE4\xBB\xA3\xE7\xA0\x81` in code \xE2\x9C\x85\n";

// Scripts run in the view's scope through ScreenDriver, while the picture is taken of the whole
// window.
class Shooter : public ScreenDriver {
public:
    Shooter(QQuickWindow* window, QQuickItem* view, QString dir)
        : ScreenDriver(view), m_window(window), m_dir(std::move(dir)) {}

    void shoot(const QString& name) {
        // Each shot waits a fixed 450 ms before grabbing, so that every transition started by the
        // previous step has ended.
        QTest::qWait(450); // animations settle
        const QString path = QDir(m_dir).filePath(name + QStringLiteral(".png"));
        // A failed save is reported on stderr and the run goes on to the next shot.
        if (!m_window->grabWindow().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

private:
    QQuickWindow* m_window;
    QString m_dir;
};

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The first argument names the output folder, otherwise it is a screenshots folder under the
    // current directory.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    // The sandbox, loopback server and fake speech must exist before the engine loads Main.qml, so
    // the screens start against them.
    TestSupport::start();
    TestSupport* support = TestSupport::instance();
    // The workspace itself, not the first-run pager over it.
    support->setSetting(QStringLiteral("onboardingPresented"), true);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    // Main.qml failing to load leaves no root object, and the run ends with status 1.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    window->resize(1000, 820);
    // Every snippet below is evaluated in this item's scope, so without it nothing can be driven.
    auto* view = window->findChild<QQuickItem*>(QStringLiteral("penmoriaView"));
    if (!view)
        return 1;
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    Shooter shooter(window, view, dir);

    // The first-run pager, brought up over the workspace and led to its end.
    QVariantList voices;
    // Each string splits at its space. For example, "en-GB Brian" becomes identifier
    // "en-GB.Brian", name "Brian" and language "en-GB".
    for (const char* voice : {"en-GB Brian", "en-US Ava", "fr-FR Céline"}) {
        const QStringList parts = QString::fromUtf8(voice).split(QLatin1Char(' '));
        voices.append(QVariantMap{{QStringLiteral("identifier"), parts.join(QLatin1Char('.'))},
                                  {QStringLiteral("name"), parts.at(1)},
                                  {QStringLiteral("language"), parts.at(0)}});
    }
    support->setSpeechVoices(voices);
    shooter.eval(QStringLiteral("model.onboardingViewPresented = true"));
    shooter.waitUntil(QStringLiteral("sheets.onboardingCover.opened"), 5000, 20);
    // Pages 0, 2 and 5 are shown by setting the pager's selection directly; page 5 is taken to be
    // the last.
    for (const auto& [page, name] : {std::pair{0, "first"}, std::pair{2, "middle"}, std::pair{5, "last"}}) {
        shooter.eval(QStringLiteral("sheets.onboardingCover.screen.pager.selection = ") + QString::number(page));
        shooter.shoot(QStringLiteral("onboarding-%1-page").arg(QString::fromLatin1(name)));
    }
    // advance() is called with the pager still on its last page, and the run then waits until the
    // cover is no longer visible.
    shooter.eval(QStringLiteral("sheets.onboardingCover.screen.pager.advance()"));
    shooter.waitUntil(QStringLiteral("!sheets.onboardingCover.visible"), 5000, 20);

    shooter.shoot(QStringLiteral("empty-chat"));
    // The example row walked with the keyboard: it scrolls to the focused card and fades at both ends.
    shooter.eval(QStringLiteral("chatList.emptyState.cardRepeater.itemAt(5).forceActiveFocus(Qt.TabFocusReason)"));
    shooter.shoot(QStringLiteral("empty-chat-keyboard"));
    // Focus goes back to the prompt so the next shots show the input bar as it is while typing.
    shooter.eval(QStringLiteral("setPromptFocused(true)"));

    // The prompt is emptied so the search-on input bar is shot without text.
    shooter.eval(QStringLiteral("model.searchEnabled = true; model.prompt = ''"));
    shooter.shoot(QStringLiteral("input-bar-search-on"));
    shooter.eval(QStringLiteral("model.searchEnabled = false"));

    // Sends `prompt`, answered with `answer`, and waits until the answer has been shown.
    const auto answered = [&](const char* answer, const QString& prompt) {
        // Every reply of the loopback server now carries this answer, with the delay given in
        // milliseconds.
        support->setDefaultAnswer(QString::fromUtf8(answer), 2);
        // A send adds two bubbles, the prompt and its answer. For example, with 2 bubbles shown
        // the wait is for 4 and for loading to end.
        const int bubbles = shooter.eval(QStringLiteral("model.chatBubbles.count")).toInt() + 2;
        // The prompt is pasted inside single quotes in script, so a prompt must not contain a
        // single quote.
        shooter.eval(QStringLiteral("model.prompt = '%1'; model.sendPrompt(chatProvider)").arg(prompt));
        shooter.waitUntil(QStringLiteral("!model.isLoading && model.chatBubbles.count === %1").arg(bubbles), 15000, 20);
    };
    answered(kAnswer, QStringLiteral("Create a table comparing dogs and cats."));
    shooter.shoot(QStringLiteral("streamed-answer"));

    shooter.eval(QStringLiteral("header.makeTitleMenu().open()"));
    shooter.shoot(QStringLiteral("title-menu"));
    // The colour picker, reached from the keyboard.
    shooter.eval(QStringLiteral("for (let i = 0; i < titleMenu.count; ++i) if (titleMenu.itemAt(i).subMenu === "
                               "titleMenu.bubbleColorMenu) titleMenu.currentIndex = i"));
    // Right on the highlighted colour item opens its submenu, as a keyboard user would.
    QTest::keyClick(window, Qt::Key_Right);
    shooter.shoot(QStringLiteral("title-menu-colors"));
    // The submenu and the title menu are both closed, so the next screens are not covered by a
    // menu.
    shooter.eval(QStringLiteral("titleMenu.bubbleColorMenu.close(); titleMenu.close()"));

    // Emoji, Korean and Chinese draw with the colour emoji and CJK fonts, not as empty boxes.
    answered(kWorldAnswer, QStringLiteral("Say hello in Korean and Chinese."));
    // The newest answer is taken to the bottom, where the emoji and CJK text are in view.
    shooter.eval(QStringLiteral("chatList.scrollToBottom()"));
    shooter.shoot(QStringLiteral("answer-emoji-cjk"));

    // The next request gets status 503 with this JSON body; the empty path is passed to the server
    // as it is.
    support->enqueueStatus(QString(), 503, QStringLiteral("{\"error\":\"upstream overloaded\"}"));
    shooter.eval(QStringLiteral("model.prompt = 'Write a haiku about a sunny beach day.'; model.sendPrompt(chatProvider)"));
    shooter.waitUntil(QStringLiteral("chatProvider.fetchFailed"), 15000, 20);
    shooter.shoot(QStringLiteral("error-alert"));
    // The flag is cleared so the alert goes away and later waits on fetchFailed start from false.
    shooter.eval(QStringLiteral("chatProvider.fetchFailed = false"));

    // The history sheet: the two answers above and the two saved here (the failed prompt saves
    // nothing), a search, a search that finds nothing, one saved chat.
    support->saveChat(QStringLiteral("Plan a weekend in Lisbon"),
                      QStringLiteral("## Day one\n\nWalk through **Alfama** and take tram 28.\n\nEnd at a miradouro."), 90);
    support->saveChat(QStringLiteral("Summarise the meeting notes"), QStringLiteral("- Budget approved\n- Launch moves to May"), 600);
    shooter.eval(QStringLiteral("model.historyViewPresented = true"));
    // Four chats are expected: the two answered above and the two saved just before.
    shooter.waitUntil(QStringLiteral("sheets.historySheet.opened && sheets.historySheet.screen !== null && "
                                     "sheets.historySheet.screen.chats.count === 4"), 15000, 20);
    shooter.shoot(QStringLiteral("history-list"));
    // An upper-case search that should match only the Lisbon chat's "tram", so the count of 1 also
    // checks that matching ignores case.
    shooter.eval(QStringLiteral("sheets.historySheet.screen.chats.searchText = 'TRAM'"));
    shooter.waitUntil(QStringLiteral("sheets.historySheet.screen.chats.count === 1"), 15000, 20);
    shooter.shoot(QStringLiteral("history-search"));
    shooter.eval(QStringLiteral("sheets.historySheet.screen.chats.searchText = 'zq'"));
    shooter.waitUntil(QStringLiteral("sheets.historySheet.screen.chats.content === 2"), 15000, 20);
    shooter.shoot(QStringLiteral("history-no-results"));
    shooter.eval(QStringLiteral("sheets.historySheet.screen.chats.searchText = ''"));
    shooter.waitUntil(QStringLiteral("sheets.historySheet.screen.chats.count === 4"), 15000, 20);
    // The chat at row 1 of the unfiltered list is opened.
    shooter.eval(QStringLiteral("sheets.historySheet.screen.openChat(1)"));
    shooter.shoot(QStringLiteral("history-chat"));
    shooter.eval(QStringLiteral("sheets.historySheet.close()"));
    shooter.waitUntil(QStringLiteral("!sheets.historySheet.visible"), 15000, 20);

    // Each character is sent as a key click of its Latin-1 value, so only Latin-1 text can be
    // typed this way.
    const auto typeText = [&](const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    };
    // The templates sheet at the window's smallest width and a wide one: the picker at both heights,
    // a template's fill-in screen, a tile's prompt and the editor.
    support->saveTemplate(QStringLiteral("Weekly status"), QStringLiteral("Write my weekly status for ______, covering ______."), 5);
    const QString templates = QStringLiteral("sheets.templatesSheet.templateView.");
    // The same steps run at 1000 and at 480 pixels wide. The narrow pass adds "-narrow" to each
    // file name, as in "templates-picker-narrow".
    for (const auto& [width, suffix] : {std::pair{1000, ""}, std::pair{480, "-narrow"}}) {
        const QString tail = QString::fromLatin1(suffix);
        window->resize(width, 820);
        shooter.eval(QStringLiteral("model.templateViewPresented = true"));
        shooter.waitUntil(QStringLiteral("sheets.templatesSheet !== null && sheets.templatesSheet.opened"), 5000, 20);
        shooter.shoot(QStringLiteral("templates-picker") + tail);
        // The sheet is raised to its large height for a second shot of the same picker.
        shooter.eval(QStringLiteral("sheets.templatesSheet.setDetent('large')"));
        shooter.shoot(QStringLiteral("templates-picker-large") + tail);
        shooter.eval(templates + QStringLiteral("pickerPage.searchField.text = 'zzq'"));
        shooter.shoot(QStringLiteral("templates-no-results") + tail);
        shooter.eval(templates + QStringLiteral("pickerPage.searchField.text = 'translate'"));
        // The detail of template 0 is made once and its name and prompt are shown in the info
        // alert.
        shooter.eval(QStringLiteral("(d => %1pickerPage.infoAlert.show(d.templateName, d.templatePrompt))(%1picker.makeDetail(0))")
                         .arg(templates));
        shooter.shoot(QStringLiteral("templates-info") + tail);
        shooter.eval(templates + QStringLiteral("pickerPage.infoAlert.close()"));
        shooter.eval(templates + QStringLiteral("openTemplate(0)"));
        // Depth 2 with the stack not busy means the push to the fill-in page has finished its
        // transition.
        shooter.waitUntil(templates + QStringLiteral("stack.depth === 2 && !") + templates + QStringLiteral("stack.busy"), 5000, 20);
        // Typing must wait until block 1's field has focus, or the key clicks land elsewhere.
        shooter.waitUntil(templates + QStringLiteral("detailView.blocks.itemAt(1).field.activeFocus"), 5000, 20);
        typeText(QStringLiteral("Portuguese"));
        shooter.shoot(QStringLiteral("templates-fill-in") + tail);
        shooter.eval(templates + QStringLiteral("back()"));
        shooter.waitUntil(templates + QStringLiteral("stack.depth === 1 && !") + templates + QStringLiteral("stack.busy"), 5000, 20);
        shooter.eval(templates + QStringLiteral("newTemplateViewPresented = true"));
        shooter.waitUntil(templates + QStringLiteral("editorSheet.opened && ") + templates + QStringLiteral("editor !== null"), 5000, 20);
        shooter.eval(templates + QStringLiteral("editor.model.title = 'City facts'"));
        shooter.waitUntil(templates + QStringLiteral("editor.blocks.itemAt(0).field.activeFocus"), 5000, 20);
        typeText(QStringLiteral("Tell me about"));
        // An input block and then a text block are added, and the new text block at index 2 must
        // take focus before typing.
        shooter.eval(templates + QStringLiteral("editor.addCustomInputBlock()"));
        shooter.eval(templates + QStringLiteral("editor.addTextBlock()"));
        shooter.waitUntil(templates + QStringLiteral("editor.blocks.itemAt(2).field.activeFocus"), 5000, 20);
        typeText(QStringLiteral("in three sentences"));
        shooter.shoot(QStringLiteral("templates-editor") + tail);
        // The editor is closed first and the templates sheet after it, each waited out before the
        // next width.
        shooter.eval(templates + QStringLiteral("editorSheet.close()"));
        shooter.waitUntil(QStringLiteral("!") + templates + QStringLiteral("editorSheet.visible"), 5000, 20);
        shooter.eval(QStringLiteral("sheets.templatesSheet.close()"));
        shooter.waitUntil(QStringLiteral("!sheets.templatesSheet.visible"), 5000, 20);
    }
    // The width goes back to the one the shots before the templates loop used.
    window->resize(1000, 820);

    // The appearance is forced, so the dark shots do not depend on the desktop's theme.
    AppearanceMonitor::shared().setForcedAppearance(Appearance::dark);
    // The list is taken back to the top so the dark shot frames the first answer as the light one
    // did.
    shooter.eval(QStringLiteral("chatList.positionViewAtBeginning()"));
    shooter.shoot(QStringLiteral("streamed-answer-dark"));
    shooter.eval(QStringLiteral("model.clearChat(chatProvider)"));
    shooter.shoot(QStringLiteral("empty-chat-dark"));

    // The settings and the sheets they open.
    shooter.eval(QStringLiteral("model.settingsViewPresented = true"));
    shooter.waitUntil(QStringLiteral("sheets.settingsSheet.opened"), 5000, 20);
    shooter.shoot(QStringLiteral("settings-dark"));
    // The settings sheet stays open while the appearance switches, so both shots show the same
    // screen.
    AppearanceMonitor::shared().setForcedAppearance(Appearance::light);
    shooter.shoot(QStringLiteral("settings"));
    // The first content child is scrolled to its end with contentY = contentHeight - height.
    shooter.eval(QStringLiteral("(f => f.contentY = f.contentHeight - f.height)(sheets.settingsSheet.screen.contentChildren[0])"));
    shooter.shoot(QStringLiteral("settings-end"));
    const QString settings = QStringLiteral("sheets.settingsSheet.screen.");
    // Each name builds both the model flag and the sheet's name, as in "modelsViewPresented" and
    // "modelsSheet".
    for (const char* sheet : {"models", "voices", "support"}) {
        const QString name = QString::fromLatin1(sheet);
        shooter.eval(settings + QStringLiteral("model.") + name + QStringLiteral("ViewPresented = true"));
        // The shot waits until the sheet is open, its screen exists and its model has finished
        // loading.
        shooter.waitUntil(settings + name + QStringLiteral("Sheet.opened && ") + settings + name +
                              QStringLiteral("Sheet.screen && !") + settings + name + QStringLiteral("Sheet.screen.model.isLoading"),
                          5000, 20);
        shooter.shoot(QStringLiteral("settings-") + name);
        shooter.eval(settings + QStringLiteral("model.") + name + QStringLiteral("ViewPresented = false"));
        shooter.waitUntil(QStringLiteral("!") + settings + name + QStringLiteral("Sheet.visible"), 5000, 20);
    }
    // Timeouts and failed saves are only reported on stderr; the exit status stays 0 once the
    // window was shown.
    return 0;
}
