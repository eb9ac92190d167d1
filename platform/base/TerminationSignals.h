#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the event loop the way closing the window does, so the work done
// at quit (saving the answer that is streaming) also runs when the session logs out or `kill` asks
// the program to stop. The handler only writes the signal's number into a pipe; the GUI thread
// reads it and quits. A second signal finds the default action again and ends the program at once.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers once per process; false (with a console line) when the pipe or a
    // handler cannot be set up, and the signals keep their default action.
    static bool install();
    static TerminationSignals* instance();

Q_SIGNALS:
    // On the GUI thread, before the quit is asked for.
    void received(int signalNumber);

private:
    TerminationSignals() = default;
    bool setUp();
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
