/*
 * Gives each test a private temporary directory and points XDG data, config and the settings file
 * into it.
 */
#include "TempDir.h"

#include "UserDefaults.h"

TestSandbox::TestSandbox() {
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    UserDefaults::setStandardFile(m_dir.filePath(QStringLiteral("config/Penmoria.ini")));
}

TestSandbox::~TestSandbox() = default;
