#pragma once

#include <QLibraryInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <memory>

class QQuickWindow;
class QTranslator;

// The engine of the application's window. It does what QQmlApplicationEngine::load did for us, less
// the file selector that load installs: that selector looked every URL the engine resolved up in
// "+selector" folders the application does not have, a few percent of the start. So: Qt.quit() and
// Qt.exit() end the application, Qt's own translations for the system's language and the window
// file's i18n/qml_<language>.qm are installed (the latter again on each change of uiLanguage), the
// window's frames drive asynchronous incubation, and the window is deleted before the engine.
class WindowEngine : public QQmlEngine {
    Q_OBJECT
public:
    explicit WindowEngine(const QString& qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                          QObject* parent = nullptr);
    ~WindowEngine() override;

    // Makes the window that `url` describes (a Window at its root). On an error prints it and
    // returns nullptr. The engine keeps the window.
    QQuickWindow* createWindow(const QUrl& url);
    QQuickWindow* window() const;

private:
    void loadTranslations();

    QString m_translationsDir;
    std::unique_ptr<QTranslator> m_translator;
    QPointer<QObject> m_root;
};
