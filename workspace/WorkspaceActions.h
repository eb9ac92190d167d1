#pragma once

#include "QmlSingleton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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

    // The model picker has closed: the console names the model now chosen, changed or not.
    Q_INVOKABLE void logModelChange(int selectedModel) const;

private:
    friend class QmlSingleton<WorkspaceActions>;
    explicit WorkspaceActions(QObject* parent = nullptr) : QObject(parent) {}
};
