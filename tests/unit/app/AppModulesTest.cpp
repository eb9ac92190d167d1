// The secret store's and speech's libraries are not loaded with the application: they are mapped
// only once the keys are read after the first frame, and once a synthesizer is made. Nor are the
// SVG library, which comes with the first picture, and SQLite, which comes with the store. The modules
// are found beside the build's programs and in the installed layout; without them the application
// still starts and runs, reads no key, has no voices and no store, and says why.

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

enum class Layout { BuildFolder, Installed, WithoutModules };

struct Case {
    const char* name;
    Layout layout;
};

class AppModulesTest : public ::testing::TestWithParam<Case> {
protected:
    // The driver where the case wants it: in place, or copied into <sandbox>/bin with the modules
    // (or none) where an installation puts them relative to the program.
    QString placeDriver(Layout layout) {
        const QString built = QStringLiteral(PENMORIA_MODULES_DRIVER);
        if (layout == Layout::BuildFolder)
            return built;
        const QString bin = sandbox.filePath(QStringLiteral("bin"));
        const QString program = bin + QStringLiteral("/app_modules_driver");
        EXPECT_TRUE(QDir().mkpath(bin));
        EXPECT_TRUE(QFile::copy(built, program));
        if (layout == Layout::Installed) {
            const QString modules = QDir::cleanPath(bin + QStringLiteral("/" PENMORIA_MODULE_INSTALL_RELATIVE_DIR));
            EXPECT_TRUE(QDir().mkpath(modules));
            const QDir builtModules(QStringLiteral(PENMORIA_MODULES_BUILD_DIR));
            for (const QString& module : builtModules.entryList({QStringLiteral("*.so")}, QDir::Files))
                EXPECT_TRUE(QFile::copy(builtModules.filePath(module), modules + QLatin1Char('/') + module));
        }
        return program;
    }

    TestSandbox sandbox;
};

// "step: detail [mapped libraries]" by step.
std::map<std::string, std::string> linesByStep(const QByteArray& output) {
    std::map<std::string, std::string> lines;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            lines[line.left(colon).toStdString()] = line.mid(colon + 1).trimmed().toStdString();
    }
    return lines;
}

bool fliteInstalled() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/texttospeech/libqtexttospeech_flite.so"));
}

TEST_P(AppModulesTest, LibrariesAreLoadedAtFirstUseNotWithTheApplication) {
    const Case& c = GetParam();
    const QString program = placeDriver(c.layout);
    ASSERT_FALSE(HasFailure());

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PENMORIA_CONFIG_DIR"), sandbox.filePath(QStringLiteral("config")));
    app.setProcessEnvironment(environment);
    app.start(program, {});
    ASSERT_TRUE(app.waitForFinished(60000)) << "the application did not end";
    const QByteArray errors = app.readAllStandardError();
    EXPECT_EQ(app.exitCode(), 0) << errors.constData();
    std::map<std::string, std::string> steps = linesByStep(app.readAllStandardOutput());

    EXPECT_EQ(steps["frame"], "[]");
    EXPECT_EQ(steps["frame modules"], "at the first frame []");
    const QString keys = QString::fromStdString(steps["keys"]);
    const QString speech = QString::fromStdString(steps["speech"]);
    if (c.layout == Layout::WithoutModules) {
        // An absent store: nothing to wait for, no key, and a line saying why.
        EXPECT_EQ(steps["keys"], "answered []");
        EXPECT_EQ(steps["speech"], "0 voices []");
        EXPECT_TRUE(errors.contains("The secret store could not be loaded")) << errors.constData();
        EXPECT_TRUE(errors.contains("The speech engine could not be loaded")) << errors.constData();
        EXPECT_TRUE(errors.contains("SQLite could not be loaded")) << errors.constData();
        return;
    }
    EXPECT_TRUE(keys.endsWith(QStringLiteral("[libqt6keychain.so libpenmoria_secretstore.so]"))) << keys.toStdString();
    EXPECT_TRUE(speech.endsWith(QStringLiteral(
        "[libqt6keychain.so libQt6TextToSpeech.so libpenmoria_secretstore.so libpenmoria_speechengine.so]")))
        << speech.toStdString();
    if (fliteInstalled()) {
        EXPECT_FALSE(speech.startsWith(QStringLiteral("0 voices"))) << speech.toStdString();
    }
    EXPECT_FALSE(errors.contains("could not be loaded")) << errors.constData();
}

INSTANTIATE_TEST_SUITE_P(Modules, AppModulesTest,
                         ::testing::Values(Case{"BuildFolder", Layout::BuildFolder}, Case{"Installed", Layout::Installed},
                                           Case{"WithoutModules", Layout::WithoutModules}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
