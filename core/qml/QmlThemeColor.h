#pragma once

#include "QmlSingleton.h"
#include "ThemeColor.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// ThemeColor for QML. The lists are in case order, so a case's value indexes them:
//     color: ThemeColor.colors[vm.themeColor]
// Colours follow the appearance (the lists notify when it changes).
class QmlThemeColor : public QObject, public QmlSingleton<QmlThemeColor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(ThemeColor)
    QML_SINGLETON
    Q_PROPERTY(QStringList rawValues READ rawValues CONSTANT)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(QList<QColor> colors READ colors NOTIFY appearanceChanged)
    Q_PROPERTY(QList<QColor> backgroundColors READ backgroundColors NOTIFY appearanceChanged)
public:
    QStringList rawValues() const;
    QStringList labels() const;
    QList<QColor> colors() const;
    QList<QColor> backgroundColors() const;

    // A case given as its value or its raw value; -1 when it names no case.
    Q_INVOKABLE int indexOf(const QVariant& themeColor) const;
    Q_INVOKABLE QString label(const QVariant& themeColor) const;

Q_SIGNALS:
    void appearanceChanged();

private:
    friend class QmlSingleton<QmlThemeColor>;
    explicit QmlThemeColor(QObject* parent = nullptr);
};
