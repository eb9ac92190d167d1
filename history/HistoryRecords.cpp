/*
 * Orders keys: dated before undated, newer first, then higher primary key first.
 */
#include "HistoryRecords.h"

bool historyOrder(const HistoryKey& a, const HistoryKey& b) {
    if (a.hasDate != b.hasDate)
        return a.hasDate;
    if (a.hasDate && a.createdAt != b.createdAt)
        return a.createdAt > b.createdAt;
    return a.primaryKey > b.primaryKey;
}
