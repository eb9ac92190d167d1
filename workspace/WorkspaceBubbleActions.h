#pragma once

#include "BubbleActions.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PenmoriaVM;

// The workspace's bubble actions: copy and export go through the view model, and an answer can be
// retried with the screen's generation service.
class WorkspaceBubbleActions : public BubbleActions {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PenmoriaVM* vm READ vm WRITE setVm NOTIFY vmChanged)
    // The screen's ChatProvider.
    Q_PROPERTY(QObject* provider READ provider WRITE setProvider NOTIFY providerChanged)
public:
    explicit WorkspaceBubbleActions(QObject* parent = nullptr) : BubbleActions(parent) {}

    PenmoriaVM* vm() const { return m_vm; }
    void setVm(PenmoriaVM* vm);
    QObject* provider() const { return m_provider; }
    void setProvider(QObject* provider);

    bool canRetry() const override { return true; }
    void copyText(const QString& markdown) override;
    void exportMessage(const QString& markdown, const QString& typeIdentifier) override;
    void retry(const QString& bubbleId) override;

Q_SIGNALS:
    void vmChanged();
    void providerChanged();

private:
    QPointer<PenmoriaVM> m_vm;
    QPointer<QObject> m_provider;
};
