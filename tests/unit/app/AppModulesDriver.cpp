// The real application, telling which of the libraries kept out of its start are mapped: at its
// first frame, once it has read the stored keys (which it does after that frame), and once a
// synthesizer has listed its voices. One line each on stdout ("step: detail [libraries]"), then
// it quits.

#include "ApplicationMain.h"
#include "QtSpeechSynthesizer.h"
#include "RouteConfiguration.h"

#include <QFile>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

// Those of `names` mapped into this process, space-separated, in their order.
QByteArray mapped(std::initializer_list<const char*> names) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return "unreadable";
    const QByteArray text = maps.readAll();
    QByteArrayList found;
    for (const char* name : names) {
        if (text.contains(QByteArray("/").append(name)))
            found << name;
    }
    return found.join(' ');
}

// The libraries of the secret store's and speech's modules.
QByteArray modulesMapped() {
    return mapped({"libqt6keychain.so", "libQt6TextToSpeech.so", "libpenmoria_secretstore.so",
                   "libpenmoria_speechengine.so"});
}

void report(const char* step, const QByteArray& detail) {
    std::printf("%s: %s [%s]\n", step, detail.constData(), modulesMapped().constData());
    std::fflush(stdout);
}

void listVoicesAndQuit() {
    // The in-process engine: a speech daemon may be missing or shared with the machine.
    const QtSpeechSynthesizer synthesizer(QStringLiteral("flite"));
    report("speech", QByteArray::number(synthesizer.speechVoices().size()) + " voices");
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[]) {
    return runApplication(argc, argv, [](QQuickWindow& shown) {
        QQuickWindow* window = &shown;
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                // The SVG and SQLite libraries too: no picture is drawn and no store opened before
                // the first frame.
                std::printf("frame: [%s]\n", mapped({"libQt6Svg.so", "libsqlite3.so"}).constData());
                report("frame modules", "at the first frame");
            },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
        // A desktop without a secret service may never answer; the read has started by then.
        auto* unanswered = new QTimer(window);
        unanswered->setSingleShot(true);
        QObject::connect(unanswered, &QTimer::timeout, window, [] {
            report("keys", "unanswered");
            listVoicesAndQuit();
        });
        unanswered->start(10000);
        QObject::connect(&RouteConfiguration::shared(), &RouteConfiguration::storedKeysLoaded, window, [unanswered] {
            unanswered->stop();
            report("keys", "answered");
            listVoicesAndQuit();
        });
    });
}
