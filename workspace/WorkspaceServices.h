#pragma once

#include "ChatProvider.h"
#include "SpeechManager.h"

#include <QtQml/qqmlregistration.h>

// The workspace screen makes its own generation and speech services. The core classes know nothing
// of QML; these names make them creatable there, adding nothing.
class QmlChatProvider : public ChatProvider {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatProvider)
public:
    using ChatProvider::ChatProvider;
};

class QmlSpeechManager : public SpeechManager {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpeechManager)
public:
    explicit QmlSpeechManager(QObject* parent = nullptr) : SpeechManager(parent) {}
};
