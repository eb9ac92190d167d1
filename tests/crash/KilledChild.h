#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A child process run until it has lived `lifetimeMs` after printing "ready", then killed with
// SIGKILL. Only whole lines of its output count: what follows the last line feed was cut by the kill.
struct KilledChild {
    QList<QByteArray> lines;
    bool killed = false; // false: it stopped by itself, or never got ready

    static KilledChild run(const QString& program, const QStringList& arguments, int lifetimeMs) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, arguments);
        KilledChild result;
        if (!child.waitForStarted(10000))
            return result;
        QByteArray output;
        QElapsedTimer clock;
        bool ready = false;
        while (true) {
            child.waitForReadyRead(5);
            output += child.readAllStandardOutput();
            if (!ready && output.startsWith("ready\n")) {
                ready = true;
                clock.start();
            }
            if (child.state() != QProcess::Running)
                break;
            if (ready && clock.elapsed() >= lifetimeMs) {
                child.kill();
                result.killed = true;
                break;
            }
        }
        child.waitForFinished(10000);
        output += child.readAllStandardOutput();
        result.lines = output.split('\n');
        result.lines.removeLast();
        return result;
    }

    // N of each "<prefix> N" line, in order.
    QList<qint64> numbers(const QByteArray& prefix) const {
        QList<qint64> found;
        for (const QByteArray& line : lines) {
            if (line.startsWith(QByteArray(prefix + ' ')))
                found << line.mid(prefix.size() + 1).toLongLong();
        }
        return found;
    }
};
