#include "ApplicationMain.h"

#include "PenmoriaApp.h"
#include "StaticQmlModules.h"
#include "Symbols.h"
#include "TerminationSignals.h"
#include "UserDefaults.h"
#include "WindowEngine.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <optional>
#include <utility>

namespace {

// What the first frame does not need waits for it: the settings written while starting (their
// file reaches the disk with an fdatasync), the keys from the desktop's secret store (loading its
// library and asking its service took a tenth of the start), the store (opened at once if the
// window asks for it) and the window icon (an SVG, drawn by a plugin). A window that is not shown
// within a second does not hold them back.
void finishAfterFirstFrame(QQuickWindow& window) {
    const auto finish = [] {
        static bool done = false;
        if (std::exchange(done, true))
            return;
        UserDefaults::standard().releaseSync();
        PenmoriaApp::finishStart();
        QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(PENMORIA_APP_ID),
                                                        QIcon(QStringLiteral(":/Penmoria/Images/appIconPreview.svg"))));
    };
    QObject::connect(&window, &QQuickWindow::frameSwapped, qApp, finish,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(1000, qApp, finish);
}

} // namespace

int runApplication(int argc, char* argv[], const std::function<void(QQuickWindow&)>& loaded,
                   const std::function<void(StartPhase)>& reached) {
    const auto step = [&reached](StartPhase phase) {
        if (reached)
            reached(phase);
    };
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Penmoria"));
    QGuiApplication::setApplicationName(QStringLiteral("Penmoria"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PENMORIA_VERSION));
    // Ties the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PENMORIA_APP_ID));
    // The QML files import this style by name (QtQuick.Controls.Basic) rather than through
    // QtQuick.Controls, which picks the style at run time: only then does qmlcachegen know their
    // controls' types, compiling their bindings instead of leaving them to the JavaScript engine
    // (whose first use of a type's enum sets up that type's whole table). Popups keep
    // QtQuick.Controls for its Overlay.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A termination signal quits like the window's close, so a streaming answer is saved.
    TerminationSignals::install();
    step(StartPhase::Application);

    // Made before the engine so that it outlives the window.
    std::optional<PenmoriaApp> penmoria;
    WindowEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    step(StartPhase::Engine);

    // The settings written while starting reach the file in one sync, after the first frame.
    UserDefaults::standard().holdSync();
    const QUrl mainUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml"));
    // The screen's types load on the engine's loader thread while the start goes on here; the window
    // then finds them loaded, or waits only for the rest.
    const QQmlComponent preload(&engine, mainUrl, QQmlComponent::Asynchronous);
    penmoria.emplace(PenmoriaApp::Start::WindowFirst);
    // The symbol font joins the font database before any text exists: added once the window was
    // made, it had the window lay out all of its text again for the first frame.
    Symbols::loadFont();
    step(StartPhase::StartUp);

    QQuickWindow* window = engine.createWindow(mainUrl);
    step(StartPhase::Loaded);
    if (!window)
        return 1;
    finishAfterFirstFrame(*window);
    if (loaded)
        loaded(*window);
    return QGuiApplication::exec();
}
