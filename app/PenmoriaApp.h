#pragma once

#include <QObject>

class PersistenceController;

// Start-up of the application: store, registered defaults, client-kit configuration, the
// once-per-launch mark. Made once in main() before the first window.
class PenmoriaApp : public QObject {
    Q_OBJECT
public:
    // What may wait for the window's first frame (finishStart): reading the keys from the desktop's
    // secret store (requests made before then wait for them) and opening the store (opened at once
    // by whatever needs it first).
    enum class Start { Complete, WindowFirst };

    explicit PenmoriaApp(Start start = Start::Complete, QObject* parent = nullptr);

    // The defaults registered at every start; never written to the settings file.
    static void registerDefaults();
    // The rest of a WindowFirst start; later calls do nothing.
    static void finishStart();

    PersistenceController& persistenceController();
};
