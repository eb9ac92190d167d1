/*
 * Forwards a bubble's copy, export and retry to the view model, handing over the stored provider
 * on retry; while no view model is set, each action does nothing.
 */
#include "WorkspaceBubbleActions.h"

#include "PenmoriaVM.h"

void WorkspaceBubbleActions::setVm(PenmoriaVM* vm) {
    // Setting the same object again emits nothing, so repeated QML assignments raise no signal.
    if (m_vm == vm)
        return;
    m_vm = vm;
    Q_EMIT vmChanged();
}

void WorkspaceBubbleActions::setProvider(QObject* provider) {
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
}

void WorkspaceBubbleActions::copyText(const QString& markdown) {
    if (m_vm)
        m_vm->copyText(markdown);
}

void WorkspaceBubbleActions::exportMessage(const QString& markdown, const QString& typeIdentifier) {
    if (m_vm)
        m_vm->exportMessage(markdown, typeIdentifier);
}

void WorkspaceBubbleActions::retry(const QString& bubbleId) {
    if (m_vm)
        m_vm->regenerate(bubbleId, m_provider);
}
