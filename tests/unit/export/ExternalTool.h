#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Runs a checking program of the system (pdfinfo, pdftotext, unrtf...) on a file we wrote.
namespace ExternalTool {

bool available(const QString& program);

// The program's standard output, or none when it could not run or exited with an error.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments);

// Writes `bytes` to `path`; false when it cannot.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace ExternalTool

// Skips the running test when a checking program is missing.
#define REQUIRE_TOOL(program)                                                                      \
    do {                                                                                           \
        if (!ExternalTool::available(QStringLiteral(program)))                                     \
            GTEST_SKIP() << program << " is not installed";                                        \
    } while (false)
