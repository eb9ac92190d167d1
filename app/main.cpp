/*
 * A shorter entry point that builds everything with QQmlApplicationEngine: PenmoriaApp is made
 * with the default complete start before the window loads.
 */
#include "PenmoriaApp.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Penmoria_AppPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_MarkdownPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_WorkspacePlugin)

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Penmoria"));
    QGuiApplication::setApplicationName(QStringLiteral("Penmoria"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PENMORIA_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    PenmoriaApp penmoria;

    QQmlApplicationEngine engine;
    // Queued, so the exit with code 1 takes effect once exec() runs the event loop and returns 1.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    return QGuiApplication::exec();
}
