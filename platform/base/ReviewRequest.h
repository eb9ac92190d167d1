#pragma once

#include <QObject>

// The desktop has no store review prompt: requests are recorded so callers and tests can see them.
class ReviewRequest : public QObject {
    Q_OBJECT
public:
    static ReviewRequest& shared();
    void request();
    int count() const { return m_count; }
    void resetCount() { m_count = 0; }

Q_SIGNALS:
    void requested();

private:
    int m_count = 0;
};
