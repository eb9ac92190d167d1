/*
 * Tests UserDefaults over an INI file in a temporary sandbox. Registered defaults answer reads
 * without being stored, and nested sync holds keep writes from the file until the last release.
 * Typed getters fall back to the given default, enums are stored by case name, and valueChanged
 * reaches each receiver. Each test opens its own file except the last, which uses the shared
 * standard() instance.
 */
#include "TempDir.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Q_ENUM gives Color the meta-object case names (standard, cyan, red) that setEnumValue writes and
// enumValue looks up. The moc output included at the end of the file provides them.
class Sample : public QObject {
    Q_OBJECT
public:
    enum class Color { standard, cyan, red };
    Q_ENUM(Color)
};
} // namespace

TEST(UserDefaults, RegisteredDefaultsAnswerReadsAndAreNeverWritten) {
    TestSandbox sandbox;
    const QString ini = sandbox.filePath(QStringLiteral("defaults.ini"));
    UserDefaults defaults(ini);
    defaults.registerDefaults({{QStringLiteral("hapticFeedback"), true}, {QStringLiteral("appOpenCount"), 0}});

    EXPECT_TRUE(defaults.boolValue(QStringLiteral("hapticFeedback"), false));
    EXPECT_EQ(defaults.intValue(QStringLiteral("appOpenCount"), 42), 0);
    // contains is false for a registered key because defaults stay in memory. So after the write
    // below, the file holds appOpenCount alone.
    EXPECT_FALSE(defaults.contains(QStringLiteral("hapticFeedback")));

    defaults.setValue(QStringLiteral("appOpenCount"), 3);
    QSettings onDisk(ini, QSettings::IniFormat);
    EXPECT_EQ(onDisk.allKeys(), QStringList{QStringLiteral("appOpenCount")});
    EXPECT_EQ(onDisk.value(QStringLiteral("appOpenCount")).toInt(), 3);
}

TEST(UserDefaults, WritesDuringAHoldReachTheFileTogetherWhenTheLastHoldEnds) {
    TestSandbox sandbox;
    const QString ini = sandbox.filePath(QStringLiteral("held.ini"));
    UserDefaults defaults(ini);
    // The file's own lines: another QSettings in this process would see the unsynced writes.
    const auto onDisk = [&ini](const char* key) {
        QFile file(ini);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith(QByteArray(key).append('=')))
                return QString::fromUtf8(line.mid(qstrlen(key) + 1).trimmed());
        }
        return QString();
    };

    defaults.holdSync();
    defaults.holdSync();
    defaults.setValue(QStringLiteral("appOpenCount"), 5);
    defaults.setValue(QStringLiteral("firstAppOpen"), true);
    defaults.remove(QStringLiteral("absent"));
    // Reads see the held value at once, even though the file does not have it yet.
    EXPECT_EQ(defaults.intValue(QStringLiteral("appOpenCount"), 0), 5);
    EXPECT_TRUE(onDisk("appOpenCount").isEmpty());
    // Nor does the settings object's own write from the event loop reach the file meanwhile.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(onDisk("appOpenCount").isEmpty());
    // Two holds were taken, so this first release leaves the file unchanged; only the second one
    // writes both keys together.
    defaults.releaseSync();
    EXPECT_TRUE(onDisk("firstAppOpen").isEmpty());
    defaults.releaseSync();
    EXPECT_EQ(onDisk("appOpenCount"), QStringLiteral("5"));
    EXPECT_EQ(onDisk("firstAppOpen"), QStringLiteral("true"));

    // An unmatched release changes nothing; writes go through at once again.
    defaults.releaseSync();
    defaults.setValue(QStringLiteral("appOpenCount"), 6);
    EXPECT_EQ(onDisk("appOpenCount"), QStringLiteral("6"));
}

TEST(UserDefaults, TypedReadsSurviveTheFileAndFallBack) {
    TestSandbox sandbox;
    const QString ini = sandbox.filePath(QStringLiteral("typed.ini"));
    {
        UserDefaults writer(ini);
        writer.setValue(QStringLiteral("flag"), false);
        writer.setValue(QStringLiteral("speed"), 0.3);
        writer.setValue(QStringLiteral("voice"), QStringLiteral("en-us/Alex"));
        writer.setValue(QStringLiteral("notNumber"), QStringLiteral("abc"));
    }
    UserDefaults reader(ini);
    EXPECT_FALSE(reader.boolValue(QStringLiteral("flag"), true));
    EXPECT_DOUBLE_EQ(reader.doubleValue(QStringLiteral("speed"), 0.5), 0.3);
    EXPECT_EQ(reader.stringValue(QStringLiteral("voice"), QString()), QStringLiteral("en-us/Alex"));
    // "abc" cannot be read as an integer, so the fallback 7 is returned rather than 0.
    EXPECT_EQ(reader.intValue(QStringLiteral("notNumber"), 7), 7);
    EXPECT_DOUBLE_EQ(reader.doubleValue(QStringLiteral("absent"), 1.0), 1.0);
}

TEST(UserDefaults, EnumByCaseNameAndUnknownTextReadsAsDefault) {
    TestSandbox sandbox;
    UserDefaults defaults(sandbox.filePath(QStringLiteral("enum.ini")));
    const QString key = QStringLiteral("bubbleColor");
    // With nothing stored, the default passed in is returned.
    EXPECT_EQ(defaults.enumValue(key, Sample::Color::standard), Sample::Color::standard);

    defaults.setEnumValue(key, Sample::Color::cyan);
    EXPECT_EQ(defaults.stringValue(key, QString()), QStringLiteral("cyan"));
    EXPECT_EQ(defaults.enumValue(key, Sample::Color::standard), Sample::Color::cyan);

    // Only the bare case name counts: no other letter case, no scope, nothing after a NUL.
    const QString notCases[] = {QStringLiteral("Cyan"), QStringLiteral("CYAN"), QStringLiteral("gpt-4o-mini"), QString(),
                                QStringLiteral("Sample::cyan"), QStringLiteral("Sample::Color::cyan"),
                                QStringLiteral("Color::cyan"), QString::fromUtf8("cyan\0junk", 9),
                                QString::fromUtf8("cyan\0", 5)};
    // The last two cases embed a NUL, nine and five UTF-8 bytes long, so the stored text really
    // holds cyan followed by a NUL and possibly more.
    for (const QString& stored : notCases) {
        defaults.setValue(key, stored);
        EXPECT_EQ(defaults.enumValue(key, Sample::Color::standard), Sample::Color::standard) << stored.toStdString();
    }
}

TEST(UserDefaults, EveryWriteNotifiesAllBindersOfTheKeyAtOnce) {
    TestSandbox sandbox;
    // Each slot reads the value back while handling the signal. Both lists showing grok45 means
    // the write was stored before valueChanged reached either receiver.
    UserDefaults& standard = UserDefaults::standard();
    QStringList seenByFirst;
    QStringList seenBySecond;
    QObject first;
    QObject second;
    QObject::connect(&standard, &UserDefaults::valueChanged, &first, [&](const QString& key) {
        if (key == u"selectedModel2")
            seenByFirst << standard.stringValue(key, QString());
    });
    QObject::connect(&standard, &UserDefaults::valueChanged, &second, [&](const QString& key) {
        if (key == u"selectedModel2")
            seenBySecond << standard.stringValue(key, QString());
    });
    standard.setValue(QStringLiteral("selectedModel2"), QStringLiteral("grok45"));
    EXPECT_EQ(seenByFirst, QStringList{QStringLiteral("grok45")});
    EXPECT_EQ(seenBySecond, QStringList{QStringLiteral("grok45")});
}

#include "UserDefaultsTest.moc"
