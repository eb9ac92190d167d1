#include "TestSupport.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Penmoria_AppPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_MarkdownPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_TestSupportPlugin)

// The screens run against the loopback provider server and a temp store, as the application
// starts them.
class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        TestSupport::start();
    }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(workspace, Setup)

#include "QuickTestMain.moc"
