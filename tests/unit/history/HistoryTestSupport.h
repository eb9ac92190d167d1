#pragma once

#include "HistoryListModel.h"
#include "IndexedForSearch.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "StoreTestSupport.h"
#include "TempDir.h"

#include <QTest>
#include <gtest/gtest.h>

// A store in a temp dir with the records a test gives, oldest first.
struct HistoryStore {
    struct Record {
        std::optional<QString> prompt;
        std::optional<QString> response;
        bool dated = true;
    };

    TestSandbox sandbox;
    QString path = sandbox.filePath(QStringLiteral("Penmoria.sqlite"));
    PersistenceController controller{path};
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);

    ObjectContext& context() { return controller.viewContext(); }

    PNContentPtr add(const Record& record) {
        auto content = context().insert<PNContent>();
        content->setId(QUuid::createUuid());
        content->setPrompt(record.prompt);
        content->setResponse(record.response);
        clock = clock.addSecs(60);
        if (record.dated)
            content->setCreatedAt(clock);
        return content;
    }
    void save() {
        const auto error = context().save();
        EXPECT_FALSE(error.has_value()) << (error ? error->description().toStdString() : std::string());
    }
    // Waits until the store's worker has brought the search index up to date with every save.
    bool indexed() { return indexedForSearch(controller); }
};

// Waits until the list has settled: the store read and, for a search, every candidate walked.
inline bool settle(HistoryListModel& model, int timeoutMs = 10000) {
    return QTest::qWaitFor(
        [&] {
            if (model.canFetchMore({}))
                model.fetchMore({});
            return model.hasReadEveryKey() && !model.isShowingStaleRows() &&
                   model.content() != HistoryListModel::Content::loading && model.isSearchDone();
        },
        timeoutMs);
}

inline QList<qint64> listedKeys(const HistoryListModel& model) {
    QList<qint64> keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.primaryKeyAt(row);
    return keys;
}

// The titles of every row, waiting for rows still being read.
inline QStringList listedTitles(HistoryListModel& model) {
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        model.data(index, HistoryListModel::loadedRole);
        if (!QTest::qWaitFor([&] { return model.data(index, HistoryListModel::loadedRole).toBool(); }, 5000))
            ADD_FAILURE() << "row " << row << " was never read";
        titles << model.data(index, HistoryListModel::titleRole).toString();
    }
    return titles;
}
