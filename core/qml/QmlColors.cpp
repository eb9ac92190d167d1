/*
 * Relays the appearance monitor's change signal so colour bindings re-read.
 */
#include "QmlColors.h"

QmlColors::QmlColors(QObject* parent) : QObject(parent) {
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::appearanceChanged, this,
            &QmlColors::appearanceChanged);
}

