/*
 * Exposes app and device facts and fixed store and policy links to QML as constant properties,
 * plus a call that forwards a review request. Each getter forwards to AppInformation on every read
 * and this object keeps no state of its own. CONSTANT means QML expects no change notification, so
 * the values are treated as fixed for the process.
 */
#pragma once

#include "AppInformation.h"
#include "QmlSingleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// App facts, store links and the review request for QML.
class QmlAppInformation : public QObject, public QmlSingleton<QmlAppInformation> {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppInformation)
    QML_SINGLETON
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString deviceModelIdentifier READ deviceModelIdentifier CONSTANT)
    Q_PROPERTY(QString osVersion READ osVersion CONSTANT)
    Q_PROPERTY(QString appStoreReviewURL READ appStoreReviewURL CONSTANT)
    Q_PROPERTY(QString appStoreShareURL READ appStoreShareURL CONSTANT)
    Q_PROPERTY(QString desktopReviewURL READ desktopReviewURL CONSTANT)
    Q_PROPERTY(QString privacyPolicyURL READ privacyPolicyURL CONSTANT)
    Q_PROPERTY(QString termsOfUseURL READ termsOfUseURL CONSTANT)
public:
    // Each getter forwards to AppInformation on every call; a binding reads it once because the
    // property is CONSTANT.
    QString appVersion() const { return AppInformation::appVersion(); }
    QString deviceModelIdentifier() const { return AppInformation::deviceModelIdentifier(); }
    QString osVersion() const { return AppInformation::osVersion(); }
    QString appStoreReviewURL() const { return AppInformation::appStoreReviewURL(); }
    QString appStoreShareURL() const { return AppInformation::appStoreShareURL(); }
    QString desktopReviewURL() const { return AppInformation::desktopReviewURL(); }
    QString privacyPolicyURL() const { return AppInformation::privacyPolicyURL(); }
    QString termsOfUseURL() const { return AppInformation::termsOfUseURL(); }

    // Forwards only; this object keeps nothing, so the method can be const.
    Q_INVOKABLE void requestAppReview() const { AppInformation::requestAppReview(); }

private:
    // Lets QmlSingleton::instance reach the private constructor and make the single shared object.
    friend class QmlSingleton<QmlAppInformation>;
    explicit QmlAppInformation(QObject* parent = nullptr) : QObject(parent) {}
};
