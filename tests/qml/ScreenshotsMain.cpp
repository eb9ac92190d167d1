// Renders the main states of the workspace offscreen to PNG files (scripts/screenshots).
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

namespace {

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

class Shooter : public ScreenDriver {
public:
    Shooter(QQuickWindow* window, QQuickItem* view, QString dir)
        : ScreenDriver(view), m_window(window), m_dir(std::move(dir)) {}

    void shoot(const QString& name) {
        QTest::qWait(450); // animations settle
        const QString path = QDir(m_dir).filePath(name + QStringLiteral(".png"));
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
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    TestSupport::start();
    TestSupport* support = TestSupport::instance();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    window->resize(1000, 820);
    auto* view = window->findChild<QQuickItem*>(QStringLiteral("penmoriaView"));
    if (!view)
        return 1;
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    Shooter shooter(window, view, dir);

    shooter.shoot(QStringLiteral("empty-chat"));

    shooter.eval(QStringLiteral("model.searchEnabled = true; model.prompt = ''"));
    shooter.shoot(QStringLiteral("input-bar-search-on"));
    shooter.eval(QStringLiteral("model.searchEnabled = false"));

    support->setDefaultAnswer(QString::fromUtf8(kAnswer), 2);
    shooter.eval(QStringLiteral("model.prompt = 'Create a table comparing dogs and cats.'; model.sendPrompt(chatProvider)"));
    shooter.waitUntil(QStringLiteral("!model.isLoading && model.chatBubbles.count === 2"), 15000, 20);
    shooter.shoot(QStringLiteral("streamed-answer"));

    shooter.eval(QStringLiteral("titleMenu.open()"));
    shooter.shoot(QStringLiteral("title-menu"));
    shooter.eval(QStringLiteral("titleMenu.close()"));

    support->enqueueStatus(QString(), 503, QStringLiteral("{\"error\":\"upstream overloaded\"}"));
    shooter.eval(QStringLiteral("model.prompt = 'Write a haiku about a sunny beach day.'; model.sendPrompt(chatProvider)"));
    shooter.waitUntil(QStringLiteral("chatProvider.fetchFailed"), 15000, 20);
    shooter.shoot(QStringLiteral("error-alert"));
    shooter.eval(QStringLiteral("chatProvider.fetchFailed = false"));

    AppearanceMonitor::shared().setForcedAppearance(Appearance::dark);
    shooter.eval(QStringLiteral("chatList.positionViewAtBeginning()"));
    shooter.shoot(QStringLiteral("streamed-answer-dark"));
    shooter.eval(QStringLiteral("model.clearChat(chatProvider)"));
    shooter.shoot(QStringLiteral("empty-chat-dark"));
    return 0;
}
