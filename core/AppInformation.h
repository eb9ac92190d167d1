#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Platform facts and requests that the screens show or make: app version, device model, OS version,
// the two store links and the review request.
namespace AppInformation {

// The application's short version string (the project version).
QString appVersion();

// The machine field of uname(), or the value of "SIMULATOR_MODEL_IDENTIFIER" when it is set.
QString deviceModelIdentifier();
// Every byte of the field in order, zero bytes skipped (the walk does not stop at the first zero).
QString modelIdentifier(QByteArrayView machineField);

// The running OS version as "major.minor.patch"; the patch is always written.
QString osVersion();
QString osVersionText(int major, int minor, int patch);
// The leading numbers of a version text such as "12", "22.04" or "6.1.0-18-amd64"; missing parts
// are 0; none when the text does not start with a number.
struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int patch = 0;
};
std::optional<VersionNumbers> parseVersionNumbers(const QString& text);

// Where the application is listed in the store. The values are configuration, not logic.
struct StoreListing {
    QString storeHost;  // host of the store app's deep links
    QString webHost;    // secure web address of the store's pages, no trailing slash
    QString appStoreID; // the application's store identifier (digits)
    QString urlSlug;    // the product's slug in the store page's address

    static StoreListing standard();
};

// "itms-apps:" + host + "/us/app/apple-store/id" + identifier + "?mt=8&action=write-review".
QString reviewURL(const StoreListing& listing);
// web host + "/us/app/" + slug + "/id" + identifier.
QString shareURL(const StoreListing& listing);

// The store's web page with its review action: the desktop has no store app to take the deep link.
QString webReviewURL(const StoreListing& listing);

// Built once from StoreListing::standard().
const QString& appStoreReviewURL();
const QString& appStoreShareURL();
const QString& desktopReviewURL();

// The maker's pages and support address: constants of the build, kept here only.
const QString& privacyPolicyURL();
const QString& termsOfUseURL();
const QString& supportEmailAddress();

// Asks for the rating prompt; the desktop records the request.
void requestAppReview();

} // namespace AppInformation
