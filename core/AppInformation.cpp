/*
 * Gathers facts about the running application and platform and builds the store and support
 * addresses the screens use. The version comes from a build macro, the device model from an
 * environment override or uname(), and the OS version from Qt's version query, falling back to
 * parsing the product and then the kernel version text. Store links are composed from the single
 * StoreListing and cached in function-local statics, and the review request goes to
 * ReviewRequest's shared instance.
 */
#include "AppInformation.h"

#include "ReviewRequest.h"

#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>
#include <sys/utsname.h>

namespace AppInformation {

QString appVersion() {
    // PENMORIA_APP_VERSION must come from the build as a string literal, since QStringLiteral
    // accepts only a literal.
    return QStringLiteral(PENMORIA_APP_VERSION);
}

QString modelIdentifier(QByteArrayView machineField) {
    QString result;
    // Each nonzero byte becomes a Latin-1 character: a field holding x86_64 followed by zero
    // padding gives "x86_64".
    for (const char byte : machineField) {
        if (byte != 0)
            result.append(QLatin1Char(byte));
    }
    return result;
}

QString deviceModelIdentifier() {
    // When the variable is set its value is returned as is and uname() is not called; a failed
    // uname() gives an empty identifier.
    if (qEnvironmentVariableIsSet("SIMULATOR_MODEL_IDENTIFIER"))
        return qEnvironmentVariable("SIMULATOR_MODEL_IDENTIFIER");
    struct utsname info = {};
    if (uname(&info) != 0)
        return QString();
    // The whole fixed-size array is passed, padding included, and modelIdentifier drops its zero
    // bytes.
    return modelIdentifier(QByteArrayView(info.machine, qsizetype(sizeof info.machine)));
}

QString osVersionText(int major, int minor, int patch) {
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') +
           QString::number(patch);
}

std::optional<VersionNumbers> parseVersionNumbers(const QString& text) {
    // Anchored only at the start, so trailing text is ignored: "22.04 LTS" gives 22, 4 and 0, the
    // leading zero of 04 dropping out in toInt.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    VersionNumbers numbers;
    numbers.major = match.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    // An absent group captures an empty string, for which toInt returns 0; a minor or patch too
    // large for an int also becomes 0, while an overflowing major fails the parse above.
    numbers.minor = match.captured(2).toInt();
    numbers.patch = match.captured(3).toInt();
    return numbers;
}

QString osVersion() {
    // Windows and macOS know their own version; on Linux the distribution's release is the OS
    // version, and the kernel's when the distribution gives none (rolling releases).
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    // A known OS with a non-negative major uses Qt's numbers; unknown minor or micro parts are
    // negative and are clamped to 0.
    if (current.type() != QOperatingSystemVersion::Unknown && current.majorVersion() >= 0)
        return osVersionText(current.majorVersion(), qMax(0, current.minorVersion()), qMax(0, current.microVersion()));
    std::optional<VersionNumbers> numbers = parseVersionNumbers(QSysInfo::productVersion());
    if (!numbers)
        numbers = parseVersionNumbers(QSysInfo::kernelVersion());
    // When neither text parses, the result is "0.0.0".
    const VersionNumbers v = numbers.value_or(VersionNumbers{});
    return osVersionText(v.major, v.minor, v.patch);
}

StoreListing StoreListing::standard() {
    return StoreListing{QStringLiteral("apps.apple.com"), QStringLiteral("https://apps.apple.com"),
                        QStringLiteral("6740000000"), QStringLiteral("penmoria-ai-writing-assistant")};
}

QString reviewURL(const StoreListing& listing) {
    return QStringLiteral("itms-apps:") + listing.storeHost + QStringLiteral("/us/app/apple-store/id") +
           listing.appStoreID + QStringLiteral("?mt=8&action=write-review");
}

QString shareURL(const StoreListing& listing) {
    return listing.webHost + QStringLiteral("/us/app/") + listing.urlSlug + QStringLiteral("/id") +
           listing.appStoreID;
}

QString webReviewURL(const StoreListing& listing) {
    return shareURL(listing) + QStringLiteral("?action=write-review");
}

const QString& desktopReviewURL() {
    // Each address is built on the first call and kept in a function-local static for the rest of
    // the process.
    static const QString url = webReviewURL(StoreListing::standard());
    return url;
}

const QString& appStoreReviewURL() {
    static const QString url = reviewURL(StoreListing::standard());
    return url;
}

const QString& appStoreShareURL() {
    static const QString url = shareURL(StoreListing::standard());
    return url;
}

const QString& privacyPolicyURL() {
    static const QString url = QStringLiteral("https://brightfen.com/penmoria/privacy");
    return url;
}

const QString& termsOfUseURL() {
    static const QString url = QStringLiteral("https://brightfen.com/penmoria/terms");
    return url;
}

const QString& supportEmailAddress() {
    static const QString address = QStringLiteral("support@brightfen.com");
    return address;
}

void requestAppReview() {
    ReviewRequest::shared().request();
}

} // namespace AppInformation
