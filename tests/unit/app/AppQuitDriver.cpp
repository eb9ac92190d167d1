// The real application with one prompt sent as soon as its window is up. It prints "streaming" at
// the answer's first piece; given "close", it then closes its window as a user would, otherwise it
// waits for the test to stop it with a signal.

#include "ApplicationMain.h"
#include "ChatProvider.h"
#include "PenmoriaVM.h"

#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool closeWindow = argc > 1 && std::strcmp(argv[1], "close") == 0;
    return runApplication(argc, argv, [closeWindow](QQuickWindow& shown) {
        QQuickWindow* window = &shown;
        QObject* view = window->findChild<QObject*>(QStringLiteral("penmoriaView"));
        auto* vm = view ? qobject_cast<PenmoriaVM*>(view->property("model").value<QObject*>()) : nullptr;
        auto* provider = view ? qobject_cast<ChatProvider*>(view->property("chatProvider").value<QObject*>()) : nullptr;
        if (!vm || !provider) {
            std::fputs("no workspace\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, window, [] { QCoreApplication::exit(2); });
            return;
        }
        QObject::connect(provider, &ChatProvider::pieceAppended, window, [window, closeWindow] {
            static bool first = true;
            if (!first)
                return;
            first = false;
            std::fputs("streaming\n", stdout);
            std::fflush(stdout);
            if (closeWindow)
                QTimer::singleShot(0, window, &QWindow::close);
        });
        vm->setPrompt(QStringLiteral("Write a bedtime story about a friendly dragon."));
        vm->sendPrompt(provider);
    });
}
