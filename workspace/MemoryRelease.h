#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Gives memory back once a screen has let go of much of what it showed: in the two seconds after
// release(), as the items let go of are deleted and their drawing is cleaned up, the script engine
// collects its garbage and the heap's free pages go back to the system, twice. Calls close together
// run it once.
class MemoryRelease : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MemoryRelease(QObject* parent = nullptr);

    Q_INVOKABLE void release();
    // The screen is in use again (a new chat began): its heap is being reused, and a collection
    // now would stall what it shows.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    // After the last pass (tests wait for it).
    void released();

private:
    QTimer m_timer;
    bool m_firstPass = false;
};
