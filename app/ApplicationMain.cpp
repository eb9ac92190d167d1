#include "ApplicationMain.h"

#include "PenmoriaApp.h"
#include "StaticQmlModules.h"
#include "TerminationSignals.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int runApplication(int argc, char* argv[], const std::function<void(QQmlApplicationEngine&)>& loaded) {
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

    PenmoriaApp penmoria;

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    if (loaded && !engine.rootObjects().isEmpty())
        loaded(engine);
    return QGuiApplication::exec();
}
