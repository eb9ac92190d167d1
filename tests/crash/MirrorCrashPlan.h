#pragma once

#include "MirrorFormat.h"

#include <QHash>
#include <QString>
#include <QUuid>

// What the mirror crash children do, step by step, the same in every process, so that the checker
// knows what each step wrote.
namespace MirrorCrashPlan {

inline QUuid uuid(const char* space, qint64 index) {
    return QUuid::createUuidV5(QUuid(QString::fromLatin1(space)), QString::number(index));
}

// The exporting child's step i saves chat i; every third step also edits chat i-1, every fifth
// deletes chat i-2 (when it is still there).
inline QUuid chatId(qint64 step) { return uuid("{0d8a3c52-7e61-4b0e-9a55-31c9f0e6d2a4}", step); }
inline QString response(qint64 step) { return QStringLiteral("Answer %1 ").arg(step).repeated(1 + step % 40); }
inline QString edited(qint64 step) { return QStringLiteral("Edited in step %1").arg(step); }
inline bool editsPrevious(qint64 step) { return step % 3 == 0; }
inline bool deletesSecondLast(qint64 step) { return step % 5 == 0; }

// The importing child reads another device's log: change i (from 1) writes one of `records`
// records, or deletes it every eleventh time, at time base+i. Segments hold `segmentChanges` each.
constexpr int records = 97;
constexpr int segmentChanges = 40;
constexpr qint64 baseTime = 1'700'000'000'000;
inline QUuid recordId(qint64 change) { return uuid("{5f2e9b10-4c3d-4e8f-b1a7-9d0c6e2f8a31}", change * 7 % records); }
inline bool deletes(qint64 change) { return change % 11 == 0; }
inline QString value(qint64 change) { return QStringLiteral("Version %1").arg(change); }

inline MirrorFormat::Change change(qint64 i) {
    MirrorFormat::Change c;
    c.sequence = i;
    c.entity = QStringLiteral("PNContent");
    c.record = recordId(i).toString(QUuid::WithoutBraces);
    c.modified = baseTime + i;
    c.deleted = deletes(i);
    if (!c.deleted) {
        c.values.insert(QStringLiteral("prompt"), QStringLiteral("Prompt"));
        c.values.insert(QStringLiteral("response"), value(i));
        c.values.insert(QStringLiteral("createdAt"), baseTime + i);
    }
    return c;
}

// The records (id -> response) once changes 1..applied are in.
inline QHash<QString, QString> stateAfter(qint64 applied) {
    QHash<QString, QString> state;
    for (qint64 i = 1; i <= applied; ++i) {
        const QString id = recordId(i).toString(QUuid::WithoutBraces);
        if (deletes(i))
            state.remove(id);
        else
            state.insert(id, value(i));
    }
    return state;
}

} // namespace MirrorCrashPlan
