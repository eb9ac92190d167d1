#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// Where a record stands in the history's order: newest first by createdAt, a record without a date
// after every dated one, ties newest row first (as the store orders its fetches).
struct HistoryKey {
    qint64 primaryKey = 0;
    qint64 createdAt = 0; // ms since the epoch, when hasDate
    bool hasDate = false;

    friend bool operator==(const HistoryKey&, const HistoryKey&) = default;
};

// True when `a` is listed before `b`.
bool historyOrder(const HistoryKey& a, const HistoryKey& b);

// What one row shows.
struct HistoryRow {
    qint64 primaryKey = 0;
    QString id;
    QString title;
    QString preview;
};

using HistoryKeys = QList<HistoryKey>;
using HistoryRows = QList<HistoryRow>;
Q_DECLARE_METATYPE(HistoryKey)
Q_DECLARE_METATYPE(HistoryRow)
