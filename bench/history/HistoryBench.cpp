// The history sheet (HistoryView) over a real store of 100,000 saved chats with answers of 2–6 KB,
// offscreen: opening to the first frame and to the first rows, the memory the open sheet adds, each
// search keystroke (the GUI thread's work to the next frame, and the time until its first page of
// results or "No Results Found" is on screen), an answer saved while the sheet is open, a deletion,
// and scrolling. Prints median, p99 and max of each. See bench/README.md.
#include "HistoryListModel.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "ResidentMemory.h"
#include "BenchClock.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#include <functional>
#include <random>
#include <vector>

Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_MarkdownPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_HistoryPlugin)

namespace {

using bench::threadCpuNs;
using bench::percentile;

void report(const QString& what, const std::vector<double>& ms) {
    if (ms.empty())
        return;
    std::printf("  %-34s n=%-4zu median %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", qPrintable(what), ms.size(),
                percentile(ms, 0.5), percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
    std::fflush(stdout);
}

// English-like chats: a prompt of one or two sentences and a Markdown answer with a "Summary"
// heading (every record holds "summary"), prose, a list and now and then a code block. No text
// holds "zq" or "ж"; "xylograph" is in one record of a thousand, spread over the whole history.
class Corpus {
public:
    QString prompt() {
        QString text = sentence();
        if (pick(2) == 0)
            text += QLatin1Char(' ') + sentence();
        return text;
    }

    QString answer(int index) {
        const qsizetype target = 2048 + qsizetype(pick(4097));
        QString text = QStringLiteral("## Summary\n\n");
        while (text.size() < target) {
            switch (pick(6)) {
            case 0:
                text += QStringLiteral("- ") + sentence() + QStringLiteral("\n- ") + sentence() +
                        QStringLiteral("\n- **") + word() + QStringLiteral("**: ") + sentence() + QStringLiteral("\n\n");
                break;
            case 1:
                text += QStringLiteral("```\nlet ") + word() + QStringLiteral(" = ") + QString::number(pick(1000)) +
                        QStringLiteral(";\n```\n\n");
                break;
            default:
                for (int i = 0, n = 2 + pick(4); i < n; ++i)
                    text += sentence() + QLatin1Char(' ');
                text += QStringLiteral("\n\n");
            }
        }
        if (index % 1000 == 500)
            text += QStringLiteral("A note on the xylograph.\n");
        return text;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    QString word() {
        static const QStringList words = QStringLiteral(
            "the of and to in is you that it he was for on are as with his they at be this have from or one had "
            "by word but not what all were we when your can said there use an each which she do how their if will "
            "up other about out many then them these so some her would make like him into time has look two more "
            "write go see number no way could people my than first water been call who oil its now find long down "
            "day did get come made may part over new sound take only little work know place year live me back give "
            "most very after thing our just name good sentence man think say great where help through much before "
            "line right too mean old any same tell boy follow came want show also around form three small set put "
            "end does another well large must big even such because turn here why ask went men read need land "
            "different home us move try kind hand picture again change off play spell air away animal house point "
            "page letter mother answer found study still learn should understand world high every near add food "
            "between own below country plant last school father keep tree never start city earth eye light thought "
            "head under story saw left few while along might close something seem next hard open example begin "
            "life always those both paper together got group often run important until children side feet car mile "
            "night walk white sea began grow took river four carry state once book hear stop without second later "
            "miss idea enough eat face watch far really almost let above girl sometimes mountain cut young talk "
            "soon list song being leave family quick question size zero lazy organize café naïve été résumé")
                                              .split(QLatin1Char(' '));
        return words[pick(int(words.size()))];
    }
    QString sentence() {
        QString text = word();
        text[0] = text[0].toUpper();
        for (int i = 0, n = 6 + pick(12); i < n; ++i)
            text += QLatin1Char(' ') + word();
        return text + (pick(5) == 0 ? QStringLiteral("?") : QStringLiteral("."));
    }

    std::mt19937 m_random{20261213};
};

bool fillStore(ObjectContext& context, int count) {
    Corpus corpus;
    const QDateTime newest = QDateTime::currentDateTime();
    QElapsedTimer clock;
    clock.start();
    // Oldest first, as the application saves them: an hour apart.
    for (int i = count - 1; i >= 0;) {
        for (int batch = 0; batch < 2000 && i >= 0; ++batch, --i) {
            auto record = context.insert<PNContent>();
            record->setId(QUuid::createUuid());
            record->setPrompt(corpus.prompt());
            record->setResponse(corpus.answer(i));
            record->setCreatedAt(newest.addSecs(-3600LL * i));
        }
        if (const auto error = context.save()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error->description()));
            return false;
        }
    }
    std::printf("stored %d chats in %.1f s\n", count, double(clock.elapsed()) / 1000);
    return true;
}

struct Timing {
    double cpu = 0;  // GUI-thread CPU
    double wall = 0;
};

// A dot whose colour changes once `done` holds, so that a frame follows even when the list looks
// the same as before (a search that finds nothing after one that found nothing).
QQuickItem* frameMark = nullptr;

// Runs `change`, then processes events until `done` holds and a frame has been drawn after it.
Timing until(QQuickWindow& window, const std::function<void()>& change, const std::function<bool()>& done) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer clock;
    clock.start();
    const qint64 start = threadCpuNs();
    change();
    window.requestUpdate();
    bool reached = false;
    while (!reached || !swapped) {
        if (!reached && done()) {
            reached = true;
            swapped = false;
            frameMark->setProperty("color", frameMark->property("color").value<QColor>() == Qt::red ? QColor(Qt::blue)
                                                                                                   : QColor(Qt::red));
        }
        if (clock.elapsed() > 60000) {
            std::fprintf(stderr, "timed out\n");
            break;
        }
        // Blocks until an event comes, so the wait itself costs the GUI thread nothing.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    const Timing timing{double(threadCpuNs() - start) / 1e6, double(clock.nsecsElapsed()) / 1e6};
    QObject::disconnect(connection);
    return timing;
}

Timing untilFrame(QQuickWindow& window, const std::function<void()>& change) {
    return until(window, change, [] { return true; });
}

// The first page of the list is on screen: rows with their texts, or an empty state.
bool firstPageShown(const HistoryListModel& model) {
    if (model.isShowingStaleRows())
        return false;
    switch (model.content()) {
    case HistoryListModel::Content::noChats:
    case HistoryListModel::Content::noResults:
        return true;
    case HistoryListModel::Content::rows:
        return (model.count() >= 10 || model.isSearchDone()) &&
               model.data(model.index(0), HistoryListModel::loadedRole).toBool();
    case HistoryListModel::Content::loading:
        return false;
    }
    return false;
}

void typeText(QQuickWindow& window, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

int main(int argc, char** argv) {
    // A data folder given in PENMORIA_BENCH_DIR keeps the generated store for the next run.
    QTemporaryDir temporary;
    const QString dataDir = qEnvironmentVariableIsEmpty("PENMORIA_BENCH_DIR") ? temporary.path()
                                                                             : qEnvironmentVariable("PENMORIA_BENCH_DIR");
    QDir().mkpath(dataDir);
    qputenv("XDG_DATA_HOME", dataDir.toUtf8());
    qputenv("XDG_CONFIG_HOME", (dataDir + QStringLiteral("/config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const int count = argc > 1 ? QByteArray(argv[argc - 1]).toInt() : 100000;
    ObjectContext& context = PersistenceController::shared().viewContext();
    const QString mark = dataDir + QStringLiteral("/history-bench-%1.done").arg(count);
    if (!QFile::exists(mark)) {
        if (!fillStore(context, count))
            return 1;
        QFile(mark).open(QIODevice::WriteOnly);
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(900, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QQmlComponent markComponent(&engine);
    markComponent.setData("import QtQuick\nRectangle { width: 1; height: 1; z: 1000 }", QUrl());
    frameMark = qobject_cast<QQuickItem*>(markComponent.create());
    frameMark->setParentItem(window.contentItem());
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Penmoria.History\nHistoryView {}", QUrl());
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    // Opening: a new sheet each time, as the first "Chat History" of a session makes it.
    std::printf("history of %d chats\n", count);
    std::vector<double> openCpu, openWall, rowsWall, rowsCpu;
    QQuickItem* view = nullptr;
    HistoryListModel* model = nullptr;
    const long residentBefore = residentKiB();
    long residentOpen = 0;
    for (int run = 0; run < 11; ++run) {
        delete view;
        model = nullptr;
        QCoreApplication::processEvents();
        const Timing first = untilFrame(window, [&] {
            view = qobject_cast<QQuickItem*>(component.create());
            view->setParentItem(window.contentItem());
            view->setSize(window.size());
            view->forceActiveFocus();
            model = qobject_cast<HistoryListModel*>(view->property("chats").value<QObject*>());
        });
        const Timing rows = until(window, [] {}, [&] { return firstPageShown(*model); });
        if (run == 0) {
            // The first also loads the screen's QML; its memory is the figure (later opens reuse
            // what the allocator kept).
            residentOpen = residentKiB();
            std::printf("  memory added by the first open sheet: %.1f MiB\n", double(residentOpen - residentBefore) / 1024);
            continue;
        }
        openCpu.push_back(first.cpu);
        openWall.push_back(first.wall);
        rowsWall.push_back(first.wall + rows.wall);
        rowsCpu.push_back(first.cpu + rows.cpu);
    }
    std::printf("open the sheet\n");
    report(QStringLiteral("to first frame, GUI CPU"), openCpu);
    report(QStringLiteral("to first frame, wall"), openWall);
    report(QStringLiteral("to first rows shown, wall"), rowsWall);
    report(QStringLiteral("to first rows shown, GUI CPU"), rowsCpu);

    // Search keystrokes, each query typed a character at a time and cleared at once.
    auto* field = view->findChild<QQuickItem*>(QStringLiteral("searchField"));
    if (!field) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    field->forceActiveFocus();
    const QStringList queries{QStringLiteral("understand"), QStringLiteral("zqxjkvwpfh"), QStringLiteral("summary"),
                              QStringLiteral("xylograph"), QStringLiteral("ж"), QStringLiteral("été")};
    const int rounds = 5;
    std::printf("search: keystroke to frame (GUI CPU) / to the first page shown (wall) / its GUI CPU\n");
    long residentMax = residentOpen;
    for (const QString& query : queries) {
        std::vector<std::vector<double>> keyCpu(query.size()), pageWall(query.size()), pageCpu(query.size());
        for (int round = 0; round < rounds; ++round) {
            for (qsizetype i = 0; i < query.size(); ++i) {
                const Timing frame = untilFrame(window, [&] { typeText(window, query.mid(i, 1)); });
                if (model->searchText() != query.left(i + 1))
                    std::fprintf(stderr, "typed \"%s\" but the search is \"%s\"\n", qPrintable(query.left(i + 1)),
                                 qPrintable(model->searchText()));
                const Timing page = until(window, [] {}, [&] { return firstPageShown(*model); });
                keyCpu[i].push_back(frame.cpu);
                pageWall[i].push_back(frame.wall + page.wall);
                pageCpu[i].push_back(frame.cpu + page.cpu);
            }
            residentMax = std::max(residentMax, residentKiB());
            until(window, [&] { QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier); QTest::keyClick(&window, Qt::Key_Backspace); },
                  [&] { return firstPageShown(*model); });
        }
        for (qsizetype i = 0; i < query.size(); ++i) {
            const QString typed = query.left(i + 1);
            std::printf(" \"%s\"\n", qPrintable(typed));
            report(QStringLiteral("keystroke to frame, GUI CPU"), keyCpu[i]);
            report(QStringLiteral("to first page, wall"), pageWall[i]);
            report(QStringLiteral("to first page, GUI CPU"), pageCpu[i]);
        }
    }
    // How many each query finds, walked to the end (PENMORIA_BENCH_WALK=1; minutes for queries
    // that find most chats, as every found row is read).
    for (const QString& query : qEnvironmentVariableIsSet("PENMORIA_BENCH_WALK") ? queries : QStringList()) {
        model->setSearchText(query);
        QElapsedTimer clock;
        clock.start();
        while (!model->isSearchDone()) {
            model->fetchMore({});
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::printf("  \"%s\" finds %d chats, every candidate walked in %lld ms\n", qPrintable(query), model->count(),
                    clock.elapsed());
    }
    model->setSearchText(QString());
    until(window, [] {}, [&] { return firstPageShown(*model); });

    // An answer saved while the sheet is open, and a deletion from the list.
    std::vector<double> savedWall, savedCpu, deletedWall, deletedCpu;
    Corpus corpus;
    for (int i = 0; i < 20; ++i) {
        const QString prompt = QStringLiteral("A new chat %1").arg(i);
        const Timing saved = until(
            window,
            [&] {
                auto record = context.insert<PNContent>();
                record->setId(QUuid::createUuid());
                record->setPrompt(prompt);
                record->setResponse(corpus.answer(i));
                record->setCreatedAt(QDateTime::currentDateTime());
                if (context.save())
                    std::fprintf(stderr, "save failed\n");
            },
            [&] { return model->data(model->index(0), HistoryListModel::titleRole).toString() == prompt; });
        savedWall.push_back(saved.wall);
        savedCpu.push_back(saved.cpu);
    }
    for (int i = 0; i < 20; ++i) {
        const qint64 key = model->primaryKeyAt(0);
        const Timing deleted = until(
            window, [&] { model->deleteChat(key); }, [&] { return model->primaryKeyAt(0) != key; });
        deletedWall.push_back(deleted.wall);
        deletedCpu.push_back(deleted.cpu);
    }
    std::printf("live updates\n");
    report(QStringLiteral("saved to its row shown, wall"), savedWall);
    report(QStringLiteral("saved to its row shown, GUI CPU"), savedCpu);
    report(QStringLiteral("deleted to its row gone, wall"), deletedWall);
    report(QStringLiteral("deleted to its row gone, GUI CPU"), deletedCpu);

    // Scrolling: 300 frames at 100 px a frame, then the whole list in 200 jumps (the scroll bar
    // dragged from top to bottom).
    auto* list = view->findChild<QQuickItem*>(QStringLiteral("historyList"));
    std::vector<double> stepCpu, stepWall, jumpCpu, jumpWall;
    for (int i = 0; i < 300; ++i) {
        const Timing step = untilFrame(window, [&] { list->setProperty("contentY", list->property("contentY").toReal() + 100); });
        stepCpu.push_back(step.cpu);
        stepWall.push_back(step.wall);
    }
    for (int i = 1; i <= 200; ++i) {
        const int row = std::min(model->count() - 1, int(qint64(model->count()) * i / 200));
        const Timing jump = untilFrame(window, [&] {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1));
        });
        jumpCpu.push_back(jump.cpu);
        jumpWall.push_back(jump.wall);
        residentMax = std::max(residentMax, residentKiB());
    }
    std::printf("scrolling\n");
    report(QStringLiteral("100 px a frame, frame GUI CPU"), stepCpu);
    report(QStringLiteral("100 px a frame, frame wall"), stepWall);
    report(QStringLiteral("jumps over the list, GUI CPU"), jumpCpu);
    report(QStringLiteral("jumps over the list, wall"), jumpWall);
    std::printf("memory above the closed sheet: %.1f MiB open, at most %.1f MiB while searching and scrolling\n",
                double(residentOpen - residentBefore) / 1024, double(residentMax - residentBefore) / 1024);
    delete view;
    return 0;
}
