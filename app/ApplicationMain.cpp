#include "ApplicationMain.h"

#include "PenmoriaApp.h"
#include "StaticQmlModules.h"
#include "Symbols.h"
#include "TerminationSignals.h"
#include "UserDefaults.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <optional>

int runApplication(int argc, char* argv[], const std::function<void(QQmlApplicationEngine&)>& loaded,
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
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(PENMORIA_APP_ID),
                                                    QIcon(QStringLiteral(":/Penmoria/Images/appIconPreview.svg"))));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A termination signal quits like the window's close, so a streaming answer is saved.
    TerminationSignals::install();
    step(StartPhase::Application);

    // Made before the engine so that it outlives the window.
    std::optional<PenmoriaApp> penmoria;
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.addImportPath(QStringLiteral("qrc:/"));
    step(StartPhase::Engine);

    // The settings written while starting reach the file in one sync, once the window is made.
    UserDefaults::standard().holdSync();
    const QUrl mainUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml"));
    // The screen's types load on the engine's loader thread while the store opens here; load()
    // then finds them loaded, or waits only for the rest.
    const QQmlComponent preload(&engine, mainUrl, QQmlComponent::Asynchronous);
    penmoria.emplace(PenmoriaApp::StoredKeys::ReadLater);
    // The symbol font joins the font database before any text exists: added once the window was
    // made, it had the window lay out all of its text again for the first frame.
    Symbols::loadFont();
    step(StartPhase::StartUp);

    engine.load(mainUrl);
    UserDefaults::standard().releaseSync();
    step(StartPhase::Loaded);
    // The secret store is asked once the window has drawn (loading its library and asking the
    // desktop's service took a tenth of the start), or after a second if it is not shown by then.
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0))) {
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, &PenmoriaApp::readStoredKeys,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    QTimer::singleShot(1000, &app, &PenmoriaApp::readStoredKeys);
    if (loaded && !engine.rootObjects().isEmpty())
        loaded(engine);
    return QGuiApplication::exec();
}
