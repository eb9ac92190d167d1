// The window's engine does what the application relied on QQmlApplicationEngine for: Qt.quit() and
// Qt.exit() end the event loop, translations (Qt's own and the window file's) are installed and
// follow uiLanguage, the window drives asynchronous incubation, and a window that cannot be made is
// reported rather than half made.

#include "QtPrinters.h"
#include "TempDir.h"
#include "WindowEngine.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Creates missing parent directories first, so nested paths such as qml/i18n/qml_de.qm work. In
// this void helper ASSERT_TRUE only returns, so a failed open leaves the file unwritten and the
// test failed.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Gives the hash that translationFile indexes each message under. Each byte is shifted in four
// bits at a time, and bits that reach the top nibble are folded down by 24 and cleared, which
// keeps the result below 2^28. A zero result becomes 1, so "A" gives 65 and an empty text gives 1.
quint32 elfHash(const QByteArray& text) {
    quint32 h = 0;
    for (const char c : text) {
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xf0000000;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h ? h : 1;
}

// A compiled translation file (what lrelease writes) of one context: source text -> translation.
QByteArray translationFile(const QByteArray& context, const QList<std::pair<QByteArray, QString>>& messages) {
    const auto u32 = [](QByteArray& out, quint32 value) {
        const quint32 big = qToBigEndian(value);
        out.append(reinterpret_cast<const char*>(&big), 4);
    };
    QByteArray records;
    QList<std::pair<quint32, quint32>> index;
    // In one pass each message's record is appended, and its hash is paired with the record's byte
    // offset for the index.
    for (const auto& [source, translation] : messages) {
        index.append({elfHash(source), quint32(records.size())});
        records.append(char(3)); // the translation, UTF-16 big-endian
        // The length counts bytes, two per UTF-16 unit, so "Hallo" is stored as 10.
        u32(records, quint32(translation.size() * 2));
        for (const QChar c : translation) {
            const quint16 big = qToBigEndian(c.unicode());
            records.append(reinterpret_cast<const char*>(&big), 2);
        }
        records.append(char(6)); // the source text
        u32(records, quint32(source.size()));
        records.append(source);
        records.append(char(7)); // the context
        u32(records, quint32(context.size()));
        records.append(context);
        records.append(char(1)); // end of the message
    }
    // Sorting the pairs orders the table by hash, then by offset where hashes tie.
    std::sort(index.begin(), index.end());
    QByteArray hashes;
    for (const auto& [hash, offset] : index) {
        u32(hashes, hash);
        u32(hashes, offset);
    }
    // After the fixed header come two tagged sections. Each is a tag byte, a big-endian 32-bit
    // length and then the bytes: first the hash table, then the records.
    QByteArray file = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    file.append(char(0x42));
    u32(file, quint32(hashes.size()));
    file.append(hashes);
    file.append(char(0x69));
    u32(file, quint32(records.size()));
    file.append(records);
    return file;
}

// Collects the warnings printed while it lives.
class WarningLog {
public:
    WarningLog() {
        s_lines.clear();
        // A plain function pointer needs a captureless lambda, hence the static s_lines shared by
        // all instances. Only warnings are kept, and nothing is passed on to the previous handler.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg)
                s_lines.append(message);
        });
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

class WindowEngineTest : public ::testing::Test {
protected:
    // Every call writes the same qml/Main.qml, so looped cases overwrite one file; the first
    // test's i18n folder sits beside it.
    QUrl writeWindow(const QByteArray& qml) {
        const QString path = sandbox.filePath(QStringLiteral("qml/Main.qml"));
        writeFile(path, qml);
        return QUrl::fromLocalFile(path);
    }

    TestSandbox sandbox;
};

TEST_F(WindowEngineTest, TranslationsOfQtAndOfTheWindowFileAreInstalledAndFollowUiLanguage) {
    const QLocale systemLocale;
    // Making German the default locale is what makes the engine pick the _de files when the window
    // is made. The old default is kept so it can be restored at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString qtDir = sandbox.filePath(QStringLiteral("qt-translations"));
    // Qt's own catalogue goes into the directory handed to the engine. The window's catalogues go
    // into i18n beside Main.qml, under the context Main, which is the file's base name that qsTr
    // uses.
    writeFile(qtDir + QStringLiteral("/qt_de.qm"), translationFile("QPlatformTheme", {{"Cancel", QStringLiteral("Abbrechen")}}));
    const QUrl url = writeWindow("import QtQuick\nWindow { title: qsTr(\"Hello\") }\n");
    writeFile(sandbox.filePath(QStringLiteral("qml/i18n/qml_de.qm")), translationFile("Main", {{"Hello", QStringLiteral("Hallo")}}));
    writeFile(sandbox.filePath(QStringLiteral("qml/i18n/qml_fr.qm")), translationFile("Main", {{"Hello", QStringLiteral("Bonjour")}}));
    {
        WindowEngine engine(qtDir);
        QQuickWindow* window = engine.createWindow(url);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), QStringLiteral("Hallo"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

        // The window already made is retranslated in place; its title changes without a new window
        // being made.
        engine.setUiLanguage(QStringLiteral("fr"));
        EXPECT_EQ(window->title(), QStringLiteral("Bonjour"));
        // A language without a file keeps the translation in use.
        engine.setUiLanguage(QStringLiteral("it"));
        EXPECT_EQ(window->title(), QStringLiteral("Bonjour"));
    }
    QLocale::setDefault(systemLocale);
    // The engine takes its translations with it.
    EXPECT_EQ(QCoreApplication::translate("Main", "Hello"), QStringLiteral("Hello"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(WindowEngineTest, QtQuitAndExitEndTheEventLoopWithTheirCode) {
    const std::pair<QByteArray, int> cases[] = {{"Qt.quit()", 0}, {"Qt.exit(3)", 3}};
    for (const auto& [call, code] : cases) {
        SCOPED_TRACE(call.constData());
        WindowEngine engine;
        ASSERT_NE(engine.createWindow(writeWindow("import QtQuick\nWindow {\n    Timer { running: true; interval: 1; "
                                                  "onTriggered: " + call + " }\n}\n")),
                  nullptr);
        // Qt.quit() ends only the application's own loop.
        QTimer guard;
        // Ends the loop with -1 after ten seconds, so a call that never ends the loop fails on its
        // code instead of hanging.
        guard.callOnTimeout([] { QCoreApplication::exit(-1); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), code);
    }
}

TEST_F(WindowEngineTest, TheWindowRunsAsynchronousIncubation) {
    WindowEngine engine;
    QQuickWindow* window = engine.createWindow(writeWindow(
        "import QtQuick\nWindow {\n    visible: true\n    property alias status: loader.status\n"
        "    Loader { id: loader; asynchronous: true; sourceComponent: Rectangle { width: 10; height: 10 } }\n}\n"));
    ASSERT_NE(window, nullptr);
    // Made between the window's frames, not at once while the window is made.
    EXPECT_NE(window->property("status").toInt(), 1 /* Loader.Ready */);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->property("status").toInt() == 1; }, 5000));
}

TEST_F(WindowEngineTest, AWindowThatCannotBeMadeIsReportedAndNotKept) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"Expected token", "import QtQuick\nWindow {\n    width: 10 +\n}\n"},
        {"has no Window at its root", "import QtQuick\nItem {}\n"},
        {"Required property", "import QtQuick\nWindow { required property int count }\n"},
        {"is not installed", "import NoSuchModule\nWindow {}\n"},
    };
    for (const auto& [message, qml] : cases) {
        SCOPED_TRACE(message);
        // Made before the engine, so it is destroyed after the engine and catches warnings from
        // the engine's whole life in each round.
        WarningLog log;
        WindowEngine engine;
        EXPECT_EQ(engine.createWindow(writeWindow(qml)), nullptr);
        // Besides returning nullptr, the engine keeps no window.
        EXPECT_EQ(engine.window(), nullptr);
        EXPECT_TRUE(log.text().contains(QLatin1String(message))) << log.text().toStdString();
        EXPECT_TRUE(log.text().contains(QLatin1String("Main.qml"))) << log.text().toStdString();
    }
}

} // namespace
