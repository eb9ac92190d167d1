#pragma once

#include <QByteArray>
#include <QFile>

// The process's resident memory in KiB from /proc (0 where it cannot be read); shared by the
// benchmark and the bare window it is measured against, so both count the same way.
inline long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}
