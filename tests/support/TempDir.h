#pragma once

#include <QTemporaryDir>
#include <QString>

// A private directory per test, removed afterwards; also points the settings store at a file in it
// so no test reads or writes the user's real settings.
class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
