// The real application is stopped while an answer streams, by a termination signal and by closing
// its window: either way the part of the answer that had arrived is in the store afterwards. The
// launch it recorded is in its settings file while it still runs.

#include "LoopbackProviderServer.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "TempDir.h"

#include <QProcess>
#include <QSettings>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString kPrompt = QStringLiteral("Write a bedtime story about a friendly dragon.");

QString longAnswer() {
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
}

class AppQuitTest : public ::testing::TestWithParam<const char*> {
protected:
    TestSandbox sandbox;
    LoopbackProviderServer server;
};

TEST_P(AppQuitTest, PartialAnswerIsSavedBeforeTheApplicationEnds) {
    const QString mode = QString::fromLatin1(GetParam());
    server.exportRouteEnvironment();
    server.setDefaultText(longAnswer());
    server.setDefaultDelayMs(100);

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PENMORIA_CONFIG_DIR"), sandbox.filePath(QStringLiteral("config")));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(PENMORIA_QUIT_DRIVER), {mode});
    ASSERT_TRUE(app.waitForStarted(10000));

    // The server answers from this process: its event loop runs while the app streams.
    QByteArray output;
    const bool streaming = QTest::qWaitFor(
        [&] {
            output += app.readAllStandardOutput();
            return output.contains("streaming\n") || app.state() != QProcess::Running;
        },
        30000);
    ASSERT_TRUE(streaming && output.contains("streaming\n"))
        << output.constData() << app.readAllStandardError().constData();

    // The settings written while starting wait for the first frame, then reach the file while the
    // application runs, not only when it ends.
    const QString settingsFile = sandbox.filePath(QStringLiteral("config/Penmoria.ini"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("appOpenCount")).toInt() == 1; },
        10000))
        << "the launch is not in the settings file";

    if (mode == QLatin1StringView("sigterm"))
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 20000))
        << "the application did not end";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAllStandardError().constData();
    EXPECT_EQ(app.exitCode(), 0);

    PersistenceController store(PersistenceController::storeURL(PersistenceController::groupIdentifier(),
                                                               PersistenceController::storeName()));
    const QList<PNContentPtr> saved = store.viewContext().fetch<PNContent>();
    ASSERT_EQ(saved.size(), 1) << app.readAllStandardError().constData();
    EXPECT_EQ(saved.first()->prompt().value_or(QString()), kPrompt);
    const QString response = saved.first()->response().value_or(QString());
    EXPECT_FALSE(response.isEmpty());
    EXPECT_TRUE(longAnswer().startsWith(response)) << response.toStdString();
    EXPECT_LT(response.size(), longAnswer().size()) << "the answer was meant to be cut";
}

INSTANTIATE_TEST_SUITE_P(Quit, AppQuitTest, ::testing::Values("sigterm", "close"));

} // namespace
