/*
 * Stands in for QQmlApplicationEngine::load: the constructor ties Qt.quit() and Qt.exit() to the
 * application, installs Qt's own translations and sets uiLanguage from the system locale.
 * createWindow derives an i18n folder from the window file, loads its translations before any
 * binding runs, then builds the root in two steps so that a Window's incubation controller is in
 * place before completion. loadTranslations runs again on each uiLanguage change. The root is kept
 * in m_root and deleted by the destructor while the engine still exists.
 */
#include "WindowEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlFile>
#include <QQuickWindow>
#include <QTranslator>

WindowEngine::WindowEngine(const QString& qtTranslations, QObject* parent) : QQmlEngine(parent) {
    // Queued, as QQmlApplicationEngine does: Qt.quit() from a binding returns first.
    connect(this, &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    connect(this, &QQmlEngine::exit, QCoreApplication::instance(), &QCoreApplication::exit, Qt::QueuedConnection);
    auto* qtTranslator = new QTranslator(this);
    if (qtTranslator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"), qtTranslations, QStringLiteral(".qm")))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;
    // Connected only afterwards, so this first setting loads nothing; the window file's
    // translations first load in createWindow, once their folder is known.
    setUiLanguage(QLocale().bcp47Name());
    connect(this, &QJSEngine::uiLanguageChanged, this, &WindowEngine::loadTranslations);
}

WindowEngine::~WindowEngine() {
    // The window's bindings need the engine while they are torn down.
    delete m_root.data();
}

QQuickWindow* WindowEngine::createWindow(const QUrl& url) {
    const QString file = QQmlFile::urlToLocalFileOrQrc(url);
    // For qrc:/Penmoria/App/Main.qml the file is ":/Penmoria/App/Main.qml" and the folder
    // ":/Penmoria/App/i18n"; a URL that is neither a local file nor qrc gives an empty folder, and
    // loadTranslations then does nothing.
    m_translationsDir = file.isEmpty() ? QString() : QFileInfo(file).path() + QStringLiteral("/i18n");
    // Before the file's bindings first run, so that they find their translations.
    loadTranslations();

    QQmlComponent component(this, url);
    const auto fail = [&component](const char* what) {
        qWarning("The window could not be %s:", what);
        for (const QQmlError& error : component.errors())
            qWarning().noquote() << error.toString();
        return nullptr;
    };
    if (!component.isReady())
        return fail("loaded");
    // Made in two steps so that the window runs the engine's incubation before anything made
    // asynchronously (a Loader) completes.
    std::unique_ptr<QObject> root(component.beginCreate(rootContext()));
    // From here the unique_ptr deletes the half-made object on every failing return; only a
    // completed Window is handed to m_root.
    if (!root)
        return fail("made");
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // Only the first window sets the controller; a later createWindow keeps the one already set.
    if (window && !incubationController())
        setIncubationController(window->incubationController());
    component.completeCreate();
    if (component.isError())
        return fail("made");
    if (!window) {
        qWarning().noquote() << url.toString() << "has no Window at its root";
        return nullptr;
    }
    // m_root is a QPointer, so a window deleted elsewhere leaves window() returning nullptr and
    // the destructor deleting nothing.
    m_root = root.release();
    return window;
}

QQuickWindow* WindowEngine::window() const {
    return qobject_cast<QQuickWindow*>(m_root.data());
}

void WindowEngine::loadTranslations() {
    if (m_translationsDir.isEmpty())
        return;
    if (uiLanguage().isEmpty()) {
        m_translator.reset();
    } else {
        auto translator = std::make_unique<QTranslator>();
        // When loading fails, the translator already installed stays in place and the new one is
        // dropped.
        if (translator->load(QLocale(uiLanguage()), QStringLiteral("qml"), QStringLiteral("_"), m_translationsDir,
                             QStringLiteral(".qm"))) {
            if (m_translator)
                QCoreApplication::removeTranslator(m_translator.get());
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
    // Runs even when no translator changed, so qsTr bindings follow the current uiLanguage.
    retranslate();
}
