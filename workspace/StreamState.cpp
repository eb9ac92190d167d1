/*
 * Follows the attached ChatProvider's responseChanged and publishes hasResponse, emitting a change
 * only when the response turns from empty to non-empty or back.
 */
#include "StreamState.h"

#include "ChatProvider.h"

QObject* StreamState::provider() const {
    return m_provider;
}

void StreamState::setProvider(QObject* provider) {
    auto* chatProvider = qobject_cast<ChatProvider*>(provider);
    if (chatProvider == m_provider)
        return;
    // Drops the previous provider's connection so it no longer drives update.
    disconnect(m_connection);
    m_provider = chatProvider;
    if (chatProvider)
        m_connection = connect(chatProvider, &ChatProvider::responseChanged, this, &StreamState::update);
    Q_EMIT providerChanged();
    update();
}

void StreamState::update() {
    // A null provider, or one that is not a ChatProvider, counts as having no response.
    const bool has = m_provider && !m_provider->response().isEmpty();
    if (has == m_hasResponse)
        return;
    m_hasResponse = has;
    Q_EMIT hasResponseChanged();
}
