#pragma once

#include "Colors.h"
#include "SyncMonitorInputs.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <memory>
#include <optional>

// The state of one kind of mirroring work.
class SyncState {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QDateTime started READ started CONSTANT)
    Q_PROPERTY(QDateTime ended READ ended CONSTANT)
public:
    enum class Kind { inProgress, succeeded, failed, notStarted };
    Q_ENUM(Kind)

    SyncState() = default; // notStarted
    static SyncState inProgress(const QDateTime& started) { return {Kind::inProgress, started, {}, {}}; }
    static SyncState succeeded(const QDateTime& started, const QDateTime& ended) {
        return {Kind::succeeded, started, ended, {}};
    }
    static SyncState failed(const QDateTime& started, const QDateTime& ended, std::optional<MirrorError> error) {
        return {Kind::failed, started, ended, std::move(error)};
    }

    Kind kind() const { return m_kind; }
    QDateTime started() const { return m_started; } // invalid when notStarted
    QDateTime ended() const { return m_ended; }     // valid when succeeded or failed
    const std::optional<MirrorError>& error() const { return m_error; } // failed only

    bool operator==(const SyncState&) const = default;

private:
    SyncState(Kind kind, QDateTime started, QDateTime ended, std::optional<MirrorError> error)
        : m_kind(kind), m_started(std::move(started)), m_ended(std::move(ended)), m_error(std::move(error)) {}

    Kind m_kind = Kind::notStarted;
    QDateTime m_started;
    QDateTime m_ended;
    std::optional<MirrorError> m_error;
};

// A plain copy of one mirroring event.
struct SyncEvent {
    int type = MirrorEvent::setup;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    bool succeeded = false;
    std::optional<MirrorError> error;

    SyncEvent() = default;
    explicit SyncEvent(const MirrorEvent& event)
        : type(event.type), startDate(event.startDate), endDate(event.endDate), succeeded(event.succeeded),
          error(event.error) {}
};

// What the monitor sees, in one word with its symbol and colour.
class SyncSummaryStatus {
    Q_GADGET
    Q_PROPERTY(Case value READ value CONSTANT)
    Q_PROPERTY(QString symbolName READ symbolName CONSTANT)
    Q_PROPERTY(bool needsAttention READ needsAttention CONSTANT)
    Q_PROPERTY(bool isInProgress READ isInProgress CONSTANT)
public:
    enum Case { noNetwork, accountNotAvailable, error, notSyncing, notStarted, inProgress, succeeded, unknown };
    Q_ENUM(Case)

    SyncSummaryStatus(Case value = unknown) : m_value(value) {} // NOLINT: converts from its cases

    Case value() const { return m_value; }
    QString symbolName() const;
    const DynamicColor& color() const;
    bool needsAttention() const;
    bool isInProgress() const { return m_value == inProgress; }

    bool operator==(const SyncSummaryStatus&) const = default;

private:
    Case m_value;
};
inline size_t qHash(SyncSummaryStatus status, size_t seed = 0) { return qHash(int(status.value()), seed); }

// Watches the mirror's events, the network path and the sync account, and reduces them to one
// summary for the settings screen's sync row. Everything is written and read on the GUI thread;
// inputs from other threads arrive queued.
class SyncMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(SyncState setupState READ setupState NOTIFY setupStateChanged)
    Q_PROPERTY(SyncState importState READ importState NOTIFY importStateChanged)
    Q_PROPERTY(SyncState exportState READ exportState NOTIFY exportStateChanged)
    // undefined until the first report, then a bool
    Q_PROPERTY(QVariant networkAvailable READ networkAvailableValue NOTIFY networkAvailableChanged)
    // undefined until the first answer, then an AccountStatus raw value
    Q_PROPERTY(QVariant iCloudAccountStatus READ iCloudAccountStatusValue NOTIFY iCloudAccountStatusChanged)
    Q_PROPERTY(SyncSummaryStatus summaryStatus READ summaryStatus NOTIFY summaryStatusChanged)
public:
    using SyncState = ::SyncState;
    using SyncEvent = ::SyncEvent;
    using SyncSummaryStatus = ::SyncSummaryStatus;

    // Made on first use with the desktop inputs; listens from then on for the life of the process.
    static SyncMonitor& shared();

    // Starts listening at once.
    explicit SyncMonitor(std::unique_ptr<SyncMonitorInputs> inputs, QObject* parent = nullptr);
    ~SyncMonitor() override;

    const SyncState& setupState() const { return m_setupState; }
    const SyncState& importState() const { return m_importState; }
    const SyncState& exportState() const { return m_exportState; }
    std::optional<bool> networkAvailable() const { return m_networkAvailable; }
    std::optional<AccountStatus> iCloudAccountStatus() const { return m_iCloudAccountStatus; }
    const std::optional<MirrorError>& iCloudAccountStatusUpdateError() const { return m_accountStatusUpdateError; }
    const std::optional<MirrorError>& lastError() const { return m_lastError; }

    // Errors count only while the network is known to be available.
    std::optional<MirrorError> setupError() const { return errorOf(m_setupState); }
    std::optional<MirrorError> importError() const { return errorOf(m_importState); }
    std::optional<MirrorError> exportError() const { return errorOf(m_exportState); }
    bool hasSyncError() const;
    bool isReadyToSync() const;
    bool isNotSyncing() const;
    SyncSummaryStatus summaryStatus() const;

    void applyEvent(const SyncEvent& event);

Q_SIGNALS:
    void setupStateChanged();
    void importStateChanged();
    void exportStateChanged();
    void networkAvailableChanged();
    void iCloudAccountStatusChanged();
    // With every published change: the summary is computed from them at each read.
    void summaryStatusChanged();

private:
    void handleEventNotification(const MirrorEvent& event);
    void handlePathUpdate(bool satisfied);
    void updateAccountStatus();
    std::optional<MirrorError> errorOf(const SyncState& state) const;
    QVariant networkAvailableValue() const;
    QVariant iCloudAccountStatusValue() const;

    std::unique_ptr<SyncMonitorInputs> m_inputs;
    SyncState m_setupState;
    SyncState m_importState;
    SyncState m_exportState;
    std::optional<bool> m_networkAvailable;
    std::optional<AccountStatus> m_iCloudAccountStatus;
    std::optional<MirrorError> m_accountStatusUpdateError;
    std::optional<MirrorError> m_lastError;
    QTimer m_accountChangeDebounce;
};
