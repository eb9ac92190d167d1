#pragma once

#include "QmlSingleton.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The example prompts of the empty chat: a fixed list of 104, of which each draw shows ten.
class ExamplePrompts : public QObject, public QmlSingleton<ExamplePrompts> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList all READ all CONSTANT)
public:
    static constexpr int drawSize = 10;

    static const QStringList& examplePrompts();
    QStringList all() const { return examplePrompts(); }

    // A uniform shuffle of the whole list, cut to its first ten. Draws are independent.
    Q_INVOKABLE QStringList draw() const;

private:
    friend class QmlSingleton<ExamplePrompts>;
    explicit ExamplePrompts(QObject* parent = nullptr) : QObject(parent) {}
};
