#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

// What went wrong in a mirroring pass, as one line for the console.
struct MirrorError {
    QString description;
    bool operator==(const MirrorError&) const = default;
};

// One piece of mirroring work: set-up, import or export, as it starts and as it ends.
struct MirrorEvent {
    enum Type : int { setup = 0, importing = 1, exporting = 2 }; // other values may come
    int type = setup;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate; // absent while the work runs
    bool succeeded = false;
    std::optional<MirrorError> error;
};
Q_DECLARE_METATYPE(MirrorEvent)
Q_DECLARE_METATYPE(MirrorError)

// Where the mirror announces its events; anyone may listen. post() may be called from any thread
// and emits there, so listeners on another thread connect queued.
class MirrorEventCenter : public QObject {
    Q_OBJECT
public:
    static MirrorEventCenter& shared();

    void post(const MirrorEvent& event) { Q_EMIT eventChanged(event); }

Q_SIGNALS:
    void eventChanged(const MirrorEvent& event);

private:
    MirrorEventCenter();
};
