#include "TerminationSignals.h"

#include "Console.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is read on the GUI thread, [1] written by the handler.
int s_pipe[2] = {-1, -1};
constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int signalNumber) {
    const int saved = errno;
    // A second signal, while the first one's orderly quit hangs, ends the program at once.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int each : kSignals)
        ::sigaction(each, &defaultAction, nullptr);
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending quit; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

QString systemError(const char* what) {
    return QStringLiteral("Termination signals not handled: ") + QLatin1StringView(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TerminationSignals* TerminationSignals::instance() {
    static auto* object = new TerminationSignals; // lives as long as the process
    return object;
}

bool TerminationSignals::install() {
    static const bool installed = instance()->setUp();
    return installed;
}

bool TerminationSignals::setUp() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0) {
        Console::print(systemError("socketpair"));
        return false;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            Console::print(systemError("sigaction"));
            return false;
        }
    }
    return true;
}

void TerminationSignals::readPipe() {
    unsigned char byte = 0;
    bool any = false;
    int last = 0;
    while (::read(s_pipe[0], &byte, 1) == 1) {
        any = true;
        last = byte;
    }
    if (!any)
        return;
    Q_EMIT received(last);
    QCoreApplication::quit();
}
