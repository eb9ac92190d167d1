// Mirrors the store at argv[2] as device argv[3] through the sync folder argv[4] until it is killed.
//   export <store> <device> <folder> <first step>: saves the plan's steps one after another,
//          printing "saved N" once each save has returned; the mirror exports after each save.
//   import <store> <device> <folder>: imports what the folder holds, printing "imported" after
//          each import pass.

#include "Console.h"
#include "MirrorCrashPlan.h"
#include "MirrorEvent.h"
#include "PNContent.h"
#include "PersistenceController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int exportSteps(PersistenceController& controller, qint64 first) {
    ObjectContext& context = controller.viewContext();
    const auto find = [&context](const QUuid& id) -> PNContentPtr {
        for (const PNContentPtr& record : context.fetch<PNContent>()) {
            if (record->id() == id)
                return record;
        }
        return nullptr;
    };
    for (qint64 step = first;; ++step) {
        auto record = context.insert<PNContent>();
        record->setId(MirrorCrashPlan::chatId(step));
        record->setPrompt(QStringLiteral("Prompt %1").arg(step));
        record->setResponse(MirrorCrashPlan::response(step));
        record->setCreatedAt(QDateTime::currentDateTime());
        if (MirrorCrashPlan::editsPrevious(step)) {
            if (const PNContentPtr previous = find(MirrorCrashPlan::chatId(step - 1)))
                previous->setResponse(MirrorCrashPlan::edited(step));
        }
        if (MirrorCrashPlan::deletesSecondLast(step)) {
            if (const PNContentPtr old = find(MirrorCrashPlan::chatId(step - 2)))
                context.deleteObject(old);
        }
        if (context.save().has_value())
            return 4;
        std::printf("saved %lld\n", static_cast<long long>(step));
        std::fflush(stdout);
        // Let the export run beside the next saves, as it does while the user works.
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    // The mirror's console lines go to stderr, away from the lines the test reads.
    Console::setSink([](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    const QString mode = QString::fromLocal8Bit(argv[1]);
    PersistenceController controller(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (!controller.container().isLoaded())
        return 3;
    QObject::connect(&controller.mirror(), &StoreMirror::passFinished, &app, [](int type, bool) {
        if (type == MirrorEvent::importing)
            say("imported");
    });
    // Compactions often, so that kills land in them too.
    controller.mirror().setCompaction(8, 32);
    // Imports in transactions of a few changes, so that kills land inside segments too.
    controller.mirror().setImportTransactionChanges(7);
    controller.mirror().setFolder(QString::fromLocal8Bit(argv[4]));
    say("ready");
    if (mode == QStringLiteral("export") && argc >= 6)
        return exportSteps(controller, std::atoll(argv[5]));
    if (mode == QStringLiteral("import"))
        return app.exec();
    return 2;
}
