#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

// Whether the desktop has a handler for mailto: addresses. The mime-apps files give a first answer
// at once; when xdg-mime is installed, its answer ("xdg-mime query default x-scheme-handler/mailto")
// follows without blocking and replaces it, since it knows the desktop's own rules. A query that
// fails, crashes or takes longer than the timeout leaves the first answer.
class MailHandlerQuery : public QObject {
    Q_OBJECT
public:
    explicit MailHandlerQuery(QObject* parent = nullptr);
    ~MailHandlerQuery() override;

    // Answers from the files now and starts xdg-mime when it is on the PATH.
    void start();
    bool hasHandler() const { return m_hasHandler; }
    bool isRunning() const { return !m_process.isNull(); }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

Q_SIGNALS:
    void hasHandlerChanged();
    // The last answer is in (xdg-mime's, or the files' alone).
    void finished();

private:
    void setHasHandler(bool value);
    void stopProcess();

    bool m_hasHandler = false;
    int m_timeoutMs = 5000;
    QPointer<QProcess> m_process;
    QTimer m_timeout;
};
