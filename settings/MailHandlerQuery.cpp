/*
 * Answers whether a mailto handler exists in two steps. start first sets the answer from
 * SupportMail's check, then runs xdg-mime asynchronously, guarded by a single-shot timer. A start
 * that is not superseded ends in one finished, by one of four routes: no xdg-mime, the process
 * ending, a failure to start, or the timeout. m_process marks the live run, and each handler
 * compares against it. stopProcess clears and detaches that run before a restart, a timeout or
 * destruction.
 */
#include "MailHandlerQuery.h"

#include "SupportMail.h"

#include <QStandardPaths>

MailHandlerQuery::MailHandlerQuery(QObject* parent) : QObject(parent) {
    m_timeout.setSingleShot(true);
    // On timeout the process is killed and the answer from the files stands.
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        stopProcess();
        Q_EMIT finished();
    });
}

MailHandlerQuery::~MailHandlerQuery() {
    stopProcess();
}

void MailHandlerQuery::start() {
    stopProcess();
    setHasHandler(SupportMail::desktopHasMailHandler());
    // Without xdg-mime on the PATH, the file-based answer is final and finished is emitted at
    // once.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty()) {
        Q_EMIT finished();
        return;
    }
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(program);
    process->setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    // The child gets no input to wait on, and its error output is discarded.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        m_timeout.stop();
        m_process = nullptr;
        // deleteLater only defers the deletion to the event loop, so the output can still be read
        // below.
        process->deleteLater();
        // The answer is the handler's desktop entry name, or nothing.
        if (status == QProcess::NormalExit && exitCode == 0)
            setHasHandler(!process->readAllStandardOutput().trimmed().isEmpty());
        Q_EMIT finished();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failure to start ends the query here. A crash still delivers finished, which the
        // handler above sees with a non-normal exit status, keeping the first answer.
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        m_timeout.stop();
        m_process = nullptr;
        process->deleteLater();
        Q_EMIT finished();
    });
    m_timeout.start(m_timeoutMs);
    process->start();
}

void MailHandlerQuery::setHasHandler(bool value) {
    // Repeating the same answer emits nothing.
    if (value == m_hasHandler)
        return;
    m_hasHandler = value;
    Q_EMIT hasHandlerChanged();
}

void MailHandlerQuery::stopProcess() {
    m_timeout.stop();
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    // Disconnecting first keeps the signals caused by the kill from reaching the handlers above
    // and emitting finished a second time.
    process->disconnect(this);
    process->kill();
    // Reaped once it has ended, even after this query has gone: deleting it now would wait for it.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
}
