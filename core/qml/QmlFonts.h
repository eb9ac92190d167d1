/*
 * Gives QML the app's text-style fonts as constant QFont properties, plus a lookup of any style by
 * case name. Every member forwards to Fonts. This object only publishes those values and stores
 * nothing.
 */
#pragma once

#include "Fonts.h"
#include "QmlSingleton.h"

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The shared fonts for QML: font.pixelSize etc. come from the text styles.
class QmlFonts : public QObject, public QmlSingleton<QmlFonts> {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fonts)
    QML_SINGLETON
    Q_PROPERTY(QFont appBody READ appBody CONSTANT)
    Q_PROPERTY(QFont appFootnote READ appFootnote CONSTANT)
    Q_PROPERTY(QFont appSubheadline READ appSubheadline CONSTANT)
    Q_PROPERTY(QFont appCaption READ appCaption CONSTANT)
    Q_PROPERTY(QFont appTitle READ appTitle CONSTANT)
    Q_PROPERTY(QFont appTitle2 READ appTitle2 CONSTANT)
    Q_PROPERTY(QFont appTitle3 READ appTitle3 CONSTANT)
public:
    // CONSTANT has no notify signal, so a binding keeps the font it read first; a later change in
    // Fonts is not pushed to QML.
    QFont appBody() const { return Fonts::appBody(); }
    QFont appFootnote() const { return Fonts::appFootnote(); }
    QFont appSubheadline() const { return Fonts::appSubheadline(); }
    QFont appCaption() const { return Fonts::appCaption(); }
    QFont appTitle() const { return Fonts::appTitle(); }
    QFont appTitle2() const { return Fonts::appTitle2(); }
    QFont appTitle3() const { return Fonts::appTitle3(); }

    // A text style by case name ("headline", "callout", ...); body for an unknown name.
    Q_INVOKABLE QFont appStyle(const QString& textStyle) const;

private:
    // Lets QmlSingleton::instance construct the one shared object through the private constructor.
    friend class QmlSingleton<QmlFonts>;
    explicit QmlFonts(QObject* parent = nullptr) : QObject(parent) {}
};
