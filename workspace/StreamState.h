#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ChatProvider;

// Whether the generation service holds any text of the answer yet. The screen's progress row
// follows it without reading the whole answer at every piece.
class StreamState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool hasResponse READ hasResponse NOTIFY hasResponseChanged)
public:
    using QObject::QObject;

    QObject* provider() const;
    void setProvider(QObject* provider);
    bool hasResponse() const { return m_hasResponse; }

Q_SIGNALS:
    void providerChanged();
    void hasResponseChanged();

private:
    void update();

    QPointer<ChatProvider> m_provider;
    QMetaObject::Connection m_connection;
    bool m_hasResponse = false;
};
