/*
 * Gives the single event center, never deleted, and registers both event types with Qt's meta-type
 * system.
 */
#include "MirrorEvent.h"

MirrorEventCenter& MirrorEventCenter::shared() {
    static MirrorEventCenter* center = new MirrorEventCenter;
    return *center;
}

MirrorEventCenter::MirrorEventCenter() {
    qRegisterMetaType<MirrorEvent>();
    qRegisterMetaType<MirrorError>();
}
