#pragma once

#include "QmlSingleton.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The small platform actions the workspace's buttons call that belong to no view model.
class WorkspaceActions : public QObject, public QmlSingleton<WorkspaceActions> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The selection haptic, when "hapticFeedback" reads true at this moment.
    Q_INVOKABLE void selectionHaptic() const;
    // Whether the text holds nothing but whitespace and line breaks.
    Q_INVOKABLE bool isBlank(const QString& text) const;

    // Speak, copy and share use a message without its Markdown marks. A long message is rendered
    // off the GUI thread (hostile Markdown falls back to the text as written).
    Q_INVOKABLE void speakPlainText(QObject* speechManager, const QString& markdown);
    Q_INVOKABLE void copyPlainText(const QString& markdown);
    Q_INVOKABLE void mailPlainText(const QString& markdown);

    // The model picker has closed: the console names the model now chosen, changed or not.
    Q_INVOKABLE void logModelChange(int selectedModel) const;

    // A new e-mail holding the text, for the desktop's mail client.
    static QUrl mailUrl(const QString& body);

Q_SIGNALS:
    // After a share action has handed its text on (tests wait for it).
    void shared(const QString& plainText);

private:
    friend class QmlSingleton<WorkspaceActions>;
    explicit WorkspaceActions(QObject* parent = nullptr) : QObject(parent) {}
    void withPlainText(const QString& markdown, std::function<void(const QString&)> use);
};
