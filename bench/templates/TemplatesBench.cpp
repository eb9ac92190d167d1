// The templates picker over a store of 1,000 custom templates, offscreen: GUI-thread time from
// making the picker to its first frame, and from each search keystroke to the frame that shows it.
// Prints the median and p99 of each. See bench/README.md.
#include "PNTemplate.h"
#include "PersistenceController.h"
#include "BenchClock.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_TemplatesPlugin)

namespace {

using bench::threadCpuNs;
using bench::percentile;

void report(const char* what, const std::vector<double>& ms) {
    std::printf("%-28s n=%-4zu median %6.2f ms   p99 %6.2f ms   max %6.2f ms\n", what, ms.size(),
                percentile(ms, 0.5), percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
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

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    ObjectContext& context = PersistenceController::shared().viewContext();
    const QDateTime now = QDateTime::currentDateTime();
    // The number of stored templates: 1,000 unless given.
    const int count = argc > 1 ? QByteArray(argv[argc - 1]).toInt() : 1000;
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

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(900, 400); // the sheet at half of an 800-point window
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Penmoria.Templates\nTemplateView {}", QUrl());
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    std::vector<double> opens;
    QQuickItem* view = nullptr;
    for (int run = 0; run < 40; ++run) {
        delete view;
        opens.push_back(untilFrame(window, [&] {
            view = qobject_cast<QQuickItem*>(component.create());
            view->setParentItem(window.contentItem());
            view->setSize(window.size());
        }));
    }
    report("open to first frame", opens);

    auto* field = view ? view->findChild<QQuickItem*>(QStringLiteral("searchField")) : nullptr;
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
