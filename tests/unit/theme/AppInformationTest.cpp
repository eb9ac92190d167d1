/*
 * Checks the helpers that describe the running app and device: the model identifier read from a
 * zero-padded machine field, the device model and its environment override, OS version text and
 * parsing, store links, the review request and LocalizedStringKey. Tests share only the process
 * environment, which ScopedEnv puts back, and the review-request counter, which is reset before
 * counting.
 */
#include "AppInformation.h"
#include "LocalizedStringKey.h"
#include "ReviewRequest.h"

#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

// Sets the variable, or removes it when given std::nullopt, for the object's lifetime, then
// restores it on destruction. m_had is needed because qgetenv gives an empty array both for an
// unset and for an empty variable.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value) : m_name(name) {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* m_name;
    bool m_had = false;
    QByteArray m_old;
};

// Pads the content with zero bytes to 256, the field size every model case uses; "iPhone15,2"
// becomes its 10 bytes plus 246 zeros.
QByteArray machineField(QByteArray content) {
    content.resize(256, '\0');
    return content;
}

// Zero bytes are dropped, not treated as the end: the second case's 12 bytes "x86", 0, "_64", 0,
// 0, "arm" give "x86_64arm". A field with no zero gives all 256 characters, and an all-zero field
// gives an empty string.
TEST(AppInformation, ModelIdentifierWalksEveryByteSkippingZeros) {
    struct Case {
        const char* what;
        QByteArray field;
        QString expected;
    };
    const Case cases[] = {
        {"ten characters then zeros", machineField("iPhone15,2"), QStringLiteral("iPhone15,2")},
        {"zeros inside do not stop the walk", machineField(QByteArray("x86\0_64\0\0arm", 12)),
         QStringLiteral("x86_64arm")},
        {"a full field with no zero", QByteArray(256, 'a'), QString(256, QLatin1Char('a'))},
        {"all zero", machineField(QByteArray()), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AppInformation::modelIdentifier(c.field), c.expected);
    }
}

// The first ScopedEnv sits in its own block, so the environment is back to its starting state
// before the second one records it. Otherwise the override would be restored as "unset" at the
// end.
TEST(AppInformation, DeviceModelIsTheMachineUnlessOverridden) {
    {
        ScopedEnv unset("SIMULATOR_MODEL_IDENTIFIER", std::nullopt);
        struct utsname info = {};
        ASSERT_EQ(uname(&info), 0);
        EXPECT_EQ(AppInformation::deviceModelIdentifier(), QString::fromLatin1(info.machine));
    }
    ScopedEnv set("SIMULATOR_MODEL_IDENTIFIER", QByteArray("iPad13,4"));
    EXPECT_EQ(AppInformation::deviceModelIdentifier(), QStringLiteral("iPad13,4"));
}

// Missing parts become 0 and any text after a hyphen is ignored: "22.04" gives 22, 4, 0 and
// "6.1.0-18-amd64" gives 6, 1, 0. Text not starting with a digit gives no value, and the host's
// real version must always show three numbers.
TEST(AppInformation, OsVersionAlwaysWritesThreeNumbers) {
    EXPECT_EQ(AppInformation::osVersionText(17, 0, 0), QStringLiteral("17.0.0"));
    EXPECT_EQ(AppInformation::osVersionText(12, 5, 1), QStringLiteral("12.5.1"));
    struct Case {
        const char* text;
        int major, minor, patch;
    };
    for (const Case c : {Case{"12", 12, 0, 0}, Case{"22.04", 22, 4, 0}, Case{"6.1.0-18-amd64", 6, 1, 0},
                         Case{"10.0.19045", 10, 0, 19045}, Case{" 3.2 ", 3, 2, 0}}) {
        SCOPED_TRACE(c.text);
        const auto v = AppInformation::parseVersionNumbers(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
    }
    for (const char* bad : {"", "unknown", "rolling", "v12"})
        EXPECT_FALSE(AppInformation::parseVersionNumbers(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(AppInformation::osVersion())
                    .hasMatch())
        << AppInformation::osVersion().toStdString();
}

TEST(AppInformation, AppVersionIsTheProjectVersion) {
    EXPECT_EQ(AppInformation::appVersion(), QStringLiteral(PENMORIA_VERSION));
    EXPECT_FALSE(AppInformation::appVersion().isEmpty());
}

// The expected strings show the listing's host, web base, id and slug filled into fixed patterns.
// Both global links must parse with their scheme, and appStoreShareURL must return the same object
// on every call.
TEST(AppInformation, StoreLinksAreBuiltFromTheListing) {
    const AppInformation::StoreListing listing{QStringLiteral("store.example"), QStringLiteral("https://web.example"),
                                               QStringLiteral("123456789"), QStringLiteral("penmoria")};
    EXPECT_EQ(AppInformation::reviewURL(listing),
              QStringLiteral("itms-apps:store.example/us/app/apple-store/id123456789?mt=8&action=write-review"));
    EXPECT_EQ(AppInformation::shareURL(listing), QStringLiteral("https://web.example/us/app/penmoria/id123456789"));

    const QUrl review(AppInformation::appStoreReviewURL());
    EXPECT_TRUE(review.isValid());
    EXPECT_EQ(review.scheme(), QStringLiteral("itms-apps"));
    const QUrl share(AppInformation::appStoreShareURL());
    EXPECT_TRUE(share.isValid());
    EXPECT_EQ(share.scheme(), QStringLiteral("https"));
    EXPECT_EQ(&AppInformation::appStoreShareURL(), &AppInformation::appStoreShareURL()); // made once
}

// The counter is shared by the whole process, so it is reset first; each call must add exactly
// one.
TEST(AppInformation, ReviewRequestReachesThePlatformLayer) {
    ReviewRequest::shared().resetCount();
    AppInformation::requestAppReview();
    AppInformation::requestAppReview();
    EXPECT_EQ(ReviewRequest::shared().count(), 2);
}

TEST(LocalizedStringKey, GivesBackTheTextItWasMadeFrom) {
    for (const QString& text : {QStringLiteral("Write a poem about **______**"), QStringLiteral("..."),
                                QStringLiteral("  "), QString()}) {
        EXPECT_EQ(LocalizedStringKey(text).stringKey(), text);
    }
    EXPECT_FALSE(LocalizedStringKey().stringKey().has_value());
}

} // namespace
