/*
 * Implements helpers that find a program on the system PATH, run it and return its output, and
 * write a file for it to check.
 */
#include "ExternalTool.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace ExternalTool {

bool available(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Failing to start, running past 60 seconds, crashing or a non-zero exit all give nullopt;
    // stderr is never read.
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return std::nullopt;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace ExternalTool
