// The templates sheet offscreen over an empty store and over 1,000 custom templates: GUI-thread
// time from presenting the sheet to its first frame (the first opening of the process, then
// reopenings), from making a new picker to its first frame, and from each search keystroke to the
// frame that shows it. Prints the median and p99 of each. See bench/README.md.
//
//   templates_bench          both store sizes, each in a process of its own
//   templates_bench N        N stored templates only
#include "PNTemplate.h"
#include "PersistenceController.h"
#include "BenchClock.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_TemplatesPlugin)

namespace {

using bench::percentile;
using bench::threadCpuNs;

void report(const char* what, const std::vector<double>& ms) {
    std::printf("  %-30s n=%-4zu median %6.2f ms   p99 %6.2f ms   max %6.2f ms\n", what, ms.size(),
                percentile(ms, 0.5), percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
    std::fflush(stdout);
}

// GUI-thread CPU time until the window has drawn a frame after `change`.
double untilFrame(QQuickWindow& window, const std::function<void()>& change) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    const qint64 start = threadCpuNs();
    change();
    window.requestUpdate();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 spent = threadCpuNs() - start;
    QObject::disconnect(connection);
    return double(spent) / 1e6;
}

// GUI-thread CPU time of each frame the window draws in the next `ms` milliseconds.
std::vector<double> framesDuring(QQuickWindow& window, int ms) {
    std::vector<double> frames;
    qint64 start = threadCpuNs();
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = threadCpuNs();
        frames.push_back(double(now - start) / 1e6);
        start = now;
    });
    QTest::qWait(ms);
    QObject::disconnect(connection);
    return frames;
}

// Lets the event loop run until `done` holds (animations, deferred work); false after 5 s.
bool settle(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 5000);
}

// The workspace's templates sheet as it stands in the app: opened at half the window's height,
// its picker reset as it shows and the search field given the keyboard once open. Behind it, text
// and a symbol in the app's fonts, as the workspace has drawn them before the sheet first opens.
const char* sheetQml = R"(
import QtQuick
import Penmoria.Core
import Penmoria.Templates
Item {
    id: root
    property bool presented: false
    readonly property Item picker: sheet.screen
    readonly property bool sheetOpened: sheet.opened
    readonly property bool sheetVisible: sheet.visible
    Row {
        Text { text: "Penmoria: write, paste or import a request"; font: Fonts.appBody }
        SymbolImage { name: "plus" }
    }
    Sheet {
        id: sheet
        presented: root.presented
        detents: ["medium", "large"]
        preloadsScreen: true
        sheetBackground: Colors.systemGroupedBackground
        content: Component { TemplateView {} }
        onAboutToShow: if (sheet.screen) (sheet.screen as TemplateView).reset()
        onOpened: if (sheet.screen) (sheet.screen as TemplateView).focusSearch()
        onDismissed: root.presented = false
    }
}
)";

int fillStore(int count) {
    ObjectContext& context = PersistenceController::shared().viewContext();
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        auto record = context.insert<PNTemplate>();
        record->setId(QUuid::createUuid());
        record->setTitle(QStringLiteral("Custom template %1 about topic %2").arg(i).arg(i % 37));
        record->setPrompt(QStringLiteral("Write a note about ______ for ______ number %1").arg(i));
        record->setCreatedAt(now.addSecs(-i));
    }
    if (auto error = context.save()) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error->description()));
        return 1;
    }
    return 0;
}

std::unique_ptr<QQuickItem> make(QQmlEngine& engine, QQuickWindow& window, const QByteArray& qml, QSizeF size) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    item->setSize(size);
    return item;
}

int run(int count) {
    if (fillStore(count))
        return 1;
    std::printf("%d stored templates\n", count);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(900, 800); // the sheet opens at half of it
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // The sheet: first opening of the process, then reopenings of the kept picker.
    std::unique_ptr<QQuickItem> root = make(engine, window, sheetQml, window.size());
    if (!root)
        return 1;
    // The picker is made ahead while the window idles, as the workspace makes it after start-up.
    if (!settle([&] { return root->property("picker").value<QQuickItem*>() != nullptr; }))
        return 1;
    // A user opens the sheet a moment after the window has come up, not in the same event; the
    // frames meanwhile are the picker's, laid out and drawn unseen a piece at a time.
    const std::vector<double> idle = framesDuring(window, 1000);
    const auto open = [&] { return untilFrame(window, [&] { root->setProperty("presented", true); }); };
    const auto close = [&] {
        root->setProperty("presented", false);
        return settle([&] { return !root->property("sheetVisible").toBool(); });
    };
    const double first = open();
    if (!settle([&] { return root->property("sheetOpened").toBool(); }) || !close())
        return 1;
    report("first opening of the sheet", {first});
    if (!idle.empty())
        report("idle frames before it", idle);
    std::vector<double> reopens;
    for (int i = 0; i < 40; ++i) {
        reopens.push_back(open());
        if (!settle([&] { return root->property("sheetOpened").toBool(); }) || !close())
            return 1;
    }
    report("reopening the sheet", reopens);

    // A new picker each time, as a sheet that does not keep its screen would make it.
    const QSizeF half(window.width(), window.height() / 2);
    std::vector<double> made;
    {
        std::unique_ptr<QQuickItem> picker;
        for (int i = 0; i < 40; ++i) {
            picker.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            made.push_back(untilFrame(window, [&] {
                picker = make(engine, window, "import QtQuick\nimport Penmoria.Templates\nTemplateView {}", half);
            }));
        }
    }
    report("new picker to first frame", made);

    // Search keystrokes in the sheet's picker.
    root->setProperty("presented", true);
    if (!settle([&] { return root->property("sheetOpened").toBool(); }))
        return 1;
    auto* picker = qvariant_cast<QQuickItem*>(root->property("picker"));
    auto* field = picker ? picker->findChild<QQuickItem*>(QStringLiteral("searchField")) : nullptr;
    if (!field) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    field->forceActiveFocus();
    std::vector<double> keys;
    const QString words[] = {QStringLiteral("template 1"), QStringLiteral("topic 2"), QStringLiteral("tr"),
                             QStringLiteral("zz"), QStringLiteral("custom")};
    for (int round = 0; round < 4; ++round) {
        for (const QString& word : words) {
            for (const QChar c : word)
                keys.push_back(untilFrame(window, [&] { QTest::keyClick(&window, c.toLatin1()); }));
            for (qsizetype i = 0; i < word.size(); ++i)
                keys.push_back(untilFrame(window, [&] { QTest::keyClick(&window, Qt::Key_Backspace); }));
        }
    }
    report("search keystroke to frame", keys);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        // Each size in a fresh process, so that each has its own first opening.
        for (const char* count : {"0", "1000"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(count)});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                return 1;
        }
        return 0;
    }
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return run(QByteArray(argv[1]).toInt());
}
