#pragma once

#include <QObject>

class PersistenceController;

// Start-up of the application: store, registered defaults, client-kit configuration, the
// once-per-launch mark. Made once in main() before the first window.
class PenmoriaApp : public QObject {
    Q_OBJECT
public:
    // When the keys are read from the desktop's secret store: at once, or when the application calls
    // readStoredKeys() (after its first frame); requests made before then wait for them.
    enum class StoredKeys { ReadNow, ReadLater };

    explicit PenmoriaApp(StoredKeys storedKeys = StoredKeys::ReadNow, QObject* parent = nullptr);

    // The defaults registered at every start; never written to the settings file.
    static void registerDefaults();
    // Starts reading the keys; later calls do nothing.
    static void readStoredKeys();

    PersistenceController& persistenceController() { return m_persistenceController; }

private:
    PersistenceController& m_persistenceController;
};
