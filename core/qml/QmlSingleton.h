#pragma once

#include <QJSEngine>

class QQmlEngine;

// The one idiom for our QML singletons: one instance per process, owned by C++ (never by an engine,
// and never destroyed), handed to each engine that asks. A class derives from QObject first, then
// from QmlSingleton<itself>, and befriends it when its constructor is private.
template <typename T> class QmlSingleton {
public:
    static T* instance() {
        static T* shared = new T;
        return shared;
    }
    static T* create(QQmlEngine*, QJSEngine*) {
        T* shared = instance();
        QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
        return shared;
    }
};
