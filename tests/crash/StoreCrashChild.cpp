// Saves answers into the store at argv[1] one after another, from index argv[2] on, printing
// "saved N" once each save has returned without error, until it is killed. With argv[3] "eager" the
// search index takes in each save at once, so kills also land in its work.

#include "CrashAnswers.h"
#include "DeferredIndexer.h"
#include "PNContent.h"
#include "PersistenceController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    PersistenceController controller(QString::fromLocal8Bit(argv[1]));
    if (!controller.container().isLoaded())
        return 3;
    if (argc > 3 && std::strcmp(argv[3], "eager") == 0)
        controller.container().persistentStore()->indexer()->setQuietPeriod(std::chrono::milliseconds(0));
    ObjectContext& context = controller.viewContext();
    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 index = std::atoll(argv[2]);; ++index) {
        auto record = context.insert<PNContent>();
        record->setId(CrashAnswers::id(index));
        record->setPrompt(QStringLiteral("Prompt %1").arg(index));
        record->setResponse(CrashAnswers::answer(index));
        record->setCreatedAt(QDateTime::currentDateTime());
        if (context.save().has_value())
            return 4;
        std::printf("saved %lld\n", static_cast<long long>(index));
        std::fflush(stdout);
        // Let the store's own background work (checkpoints) run between saves, as in the app.
        QCoreApplication::processEvents();
    }
}
