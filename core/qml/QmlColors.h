/*
 * Publishes the app's named colours and a dark flag to QML as properties of one shared object.
 * Each getter looks up its entry in Colors and resolves it against the appearance read at that
 * moment, so no colour is cached here. All properties share a single NOTIFY signal, which the
 * constructor ties to the appearance monitor. As a result, one appearance change makes QML re-read
 * every property.
 */
#pragma once

#include "Colors.h"
#include "QmlSingleton.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The shared colours for QML, resolved for the current appearance; every binding re-reads them when
// the appearance changes.
class QmlColors : public QObject, public QmlSingleton<QmlColors> {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accentBlue READ accentBlue NOTIFY appearanceChanged)
    Q_PROPERTY(QColor label READ label NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY appearanceChanged)
    Q_PROPERTY(QColor tertiaryLabel READ tertiaryLabel NOTIFY appearanceChanged)
    Q_PROPERTY(QColor placeholderText READ placeholderText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY appearanceChanged)
    Q_PROPERTY(QColor systemBackground READ systemBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondarySystemBackground READ secondarySystemBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor tertiarySystemBackground READ tertiarySystemBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor systemGroupedBackground READ systemGroupedBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondarySystemGroupedBackground READ secondarySystemGroupedBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor tertiarySystemGroupedBackground READ tertiarySystemGroupedBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor blue READ blue NOTIFY appearanceChanged)
    Q_PROPERTY(QColor brown READ brown NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cyan READ cyan NOTIFY appearanceChanged)
    Q_PROPERTY(QColor gray READ gray NOTIFY appearanceChanged)
    Q_PROPERTY(QColor green READ green NOTIFY appearanceChanged)
    Q_PROPERTY(QColor indigo READ indigo NOTIFY appearanceChanged)
    Q_PROPERTY(QColor mint READ mint NOTIFY appearanceChanged)
    Q_PROPERTY(QColor orange READ orange NOTIFY appearanceChanged)
    Q_PROPERTY(QColor pink READ pink NOTIFY appearanceChanged)
    Q_PROPERTY(QColor purple READ purple NOTIFY appearanceChanged)
    Q_PROPERTY(QColor red READ red NOTIFY appearanceChanged)
    Q_PROPERTY(QColor teal READ teal NOTIFY appearanceChanged)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY appearanceChanged)
    Q_PROPERTY(QColor white READ white NOTIFY appearanceChanged)
    Q_PROPERTY(QColor black READ black NOTIFY appearanceChanged)
    Q_PROPERTY(QColor clear READ clear NOTIFY appearanceChanged)
public:
    // True only for Appearance::dark; any other appearance reads false.
    bool dark() const { return appearance() == Appearance::dark; }
    // Every getter below follows this pattern: it fetches the Colors entry and resolves it for the
    // appearance of this instant. A read made after appearanceChanged therefore already sees the
    // new colour, with nothing to invalidate.
    QColor accentBlue() const { return Colors::accentBlue().resolved(appearance()); }
    QColor label() const { return Colors::label().resolved(appearance()); }
    QColor secondaryLabel() const { return Colors::secondaryLabel().resolved(appearance()); }
    QColor tertiaryLabel() const { return Colors::tertiaryLabel().resolved(appearance()); }
    QColor placeholderText() const { return Colors::placeholderText().resolved(appearance()); }
    QColor separator() const { return Colors::separator().resolved(appearance()); }
    QColor systemBackground() const { return Colors::systemBackground().resolved(appearance()); }
    QColor secondarySystemBackground() const { return Colors::secondarySystemBackground().resolved(appearance()); }
    QColor tertiarySystemBackground() const { return Colors::tertiarySystemBackground().resolved(appearance()); }
    QColor systemGroupedBackground() const { return Colors::systemGroupedBackground().resolved(appearance()); }
    QColor secondarySystemGroupedBackground() const { return Colors::secondarySystemGroupedBackground().resolved(appearance()); }
    QColor tertiarySystemGroupedBackground() const { return Colors::tertiarySystemGroupedBackground().resolved(appearance()); }
    QColor blue() const { return Colors::blue().resolved(appearance()); }
    QColor brown() const { return Colors::brown().resolved(appearance()); }
    QColor cyan() const { return Colors::cyan().resolved(appearance()); }
    QColor gray() const { return Colors::gray().resolved(appearance()); }
    QColor green() const { return Colors::green().resolved(appearance()); }
    QColor indigo() const { return Colors::indigo().resolved(appearance()); }
    QColor mint() const { return Colors::mint().resolved(appearance()); }
    QColor orange() const { return Colors::orange().resolved(appearance()); }
    QColor pink() const { return Colors::pink().resolved(appearance()); }
    QColor purple() const { return Colors::purple().resolved(appearance()); }
    QColor red() const { return Colors::red().resolved(appearance()); }
    QColor teal() const { return Colors::teal().resolved(appearance()); }
    QColor yellow() const { return Colors::yellow().resolved(appearance()); }
    QColor white() const { return Colors::white().resolved(appearance()); }
    QColor black() const { return Colors::black().resolved(appearance()); }
    // Resolved like the others, so even this entry may differ between appearances if Colors
    // defines it that way.
    QColor clear() const { return Colors::clear().resolved(appearance()); }

Q_SIGNALS:
    // The one NOTIFY of every property here, dark included. It fires only when AppearanceMonitor
    // emits, because the constructor connects the two, and no getter emits it itself.
    void appearanceChanged();

private:
    // Grants QmlSingleton access to the private constructor, so its instance() is the only way to
    // obtain the object.
    friend class QmlSingleton<QmlColors>;
    // Private so that the QmlSingleton instance stays the single object. Its body connects the
    // appearance signal.
    explicit QmlColors(QObject* parent = nullptr);
    // Asks the shared monitor on every call instead of storing the appearance, so this object
    // holds no appearance state that could go stale.
    static Appearance appearance() { return AppearanceMonitor::shared().appearance(); }
};
