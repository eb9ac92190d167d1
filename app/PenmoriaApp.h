#pragma once

#include <QObject>

class PersistenceController;

// Start-up of the application: store, registered defaults, client-kit configuration, the
// once-per-launch mark. Made once in main() before the first window.
class PenmoriaApp : public QObject {
    Q_OBJECT
public:
    explicit PenmoriaApp(QObject* parent = nullptr);

    // The defaults registered at every start; never written to the settings file.
    static void registerDefaults();

    PersistenceController& persistenceController() { return m_persistenceController; }

private:
    PersistenceController& m_persistenceController;
};
