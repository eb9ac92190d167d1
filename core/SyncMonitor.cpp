/*
 * Reduces mirroring events, network reachability and account status to one summary status. Inputs
 * arrive through queued connections from SyncMonitorInputs; each handler writes one field and
 * emits that field's change signal. Each of those signals is forwarded as summaryStatusChanged,
 * and summaryStatus recomputes from the fields at every read. Events become a SyncState for setup,
 * import or export, and a failed state counts as an error only while the network is known to be
 * available. The account status is requested once at construction and again, debounced, after each
 * account-change notice.
 */
#include "SyncMonitor.h"

QString SyncSummaryStatus::symbolName() const {
    switch (m_value) {
    // noNetwork and notStarted share one symbol name; they are told apart by value().
    case noNetwork: return QStringLiteral("bolt.horizontal.icloud");
    case accountNotAvailable: return QStringLiteral("lock.icloud");
    case error: return QStringLiteral("exclamationmark.icloud");
    case notSyncing: return QStringLiteral("xmark.icloud");
    case notStarted: return QStringLiteral("bolt.horizontal.icloud");
    case inProgress: return QStringLiteral("arrow.clockwise.icloud");
    case succeeded: return QStringLiteral("icloud");
    case unknown: return QStringLiteral("icloud.slash");
    }
    // Reached only for a value outside the enum, which gets the same symbol as unknown.
    return QStringLiteral("icloud.slash");
}

// The red cases are exactly the three for which needsAttention is true; waiting and ongoing states
// are gray.
const DynamicColor& SyncSummaryStatus::color() const {
    switch (m_value) {
    case noNetwork:
    case accountNotAvailable:
    case notStarted:
    case inProgress: return Colors::gray();
    case succeeded: return Colors::green();
    case error:
    case notSyncing:
    case unknown: return Colors::red();
    }
    return Colors::red();
}

bool SyncSummaryStatus::needsAttention() const {
    return m_value == error || m_value == notSyncing || m_value == unknown;
}

SyncMonitor& SyncMonitor::shared() {
    // The heap object is never deleted, so the monitor and its connections last until the process
    // ends.
    static SyncMonitor* monitor = new SyncMonitor(std::make_unique<DesktopSyncInputs>());
    return *monitor;
}

SyncMonitor::SyncMonitor(std::unique_ptr<SyncMonitorInputs> inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)) {
    // These types travel through queued connections, which need them registered with the meta-type
    // system.
    qRegisterMetaType<MirrorEvent>();
    qRegisterMetaType<MirrorError>();
    qRegisterMetaType<AccountStatus>();
    // Each of the five field signals fans out to summaryStatusChanged.
    for (auto changed : {&SyncMonitor::setupStateChanged, &SyncMonitor::importStateChanged,
                         &SyncMonitor::exportStateChanged, &SyncMonitor::networkAvailableChanged,
                         &SyncMonitor::iCloudAccountStatusChanged})
        connect(this, changed, this, &SyncMonitor::summaryStatusChanged);

    // Every input hops to this thread before it writes a field, even when it comes from here.
    SyncMonitorInputs* in = m_inputs.get();
    connect(in, &SyncMonitorInputs::mirrorEventPosted, this, &SyncMonitor::handleEventNotification,
            Qt::QueuedConnection);
    connect(in, &SyncMonitorInputs::pathUpdated, this, &SyncMonitor::handlePathUpdate, Qt::QueuedConnection);
    connect(
        in, &SyncMonitorInputs::accountStatusReceived, this,
        [this](AccountStatus status) {
            m_iCloudAccountStatus = status;
            Q_EMIT iCloudAccountStatusChanged();
        },
        Qt::QueuedConnection);
    // A failed query keeps the previous status and emits nothing; only the error field records it.
    connect(
        in, &SyncMonitorInputs::accountStatusFailed, this,
        [this](const MirrorError& error) { m_accountStatusUpdateError = error; }, Qt::QueuedConnection);

    // Both start after the connections exist, and their reports are queued, so the handlers run
    // once the event loop turns.
    m_inputs->startPathMonitor();
    updateAccountStatus();

    // Several account changes close together cause one query, half a second after the last.
    m_accountChangeDebounce.setSingleShot(true);
    m_accountChangeDebounce.setTimerType(Qt::PreciseTimer);
    // For example, notices at 0, 200 and 400 ms keep restarting the single-shot timer, so one
    // query runs at 900 ms.
    m_accountChangeDebounce.setInterval(500);
    connect(&m_accountChangeDebounce, &QTimer::timeout, this, &SyncMonitor::updateAccountStatus);
    connect(
        in, &SyncMonitorInputs::accountChanged, this, [this] { m_accountChangeDebounce.start(); },
        Qt::QueuedConnection);
}

SyncMonitor::~SyncMonitor() = default;

void SyncMonitor::handleEventNotification(const MirrorEvent& event) {
    applyEvent(SyncEvent(event));
}

void SyncMonitor::handlePathUpdate(bool satisfied) {
    m_networkAvailable = satisfied;
    Q_EMIT networkAvailableChanged();
}

void SyncMonitor::updateAccountStatus() {
    m_inputs->requestAccountStatus();
}

void SyncMonitor::applyEvent(const SyncEvent& event) {
    SyncState state;
    // An event with no start date, including one with only an end date, leaves the state at its
    // default, notStarted.
    if (event.startDate && !event.endDate)
        state = SyncState::inProgress(*event.startDate);
    else if (event.startDate && event.endDate)
        state = event.succeeded ? SyncState::succeeded(*event.startDate, *event.endDate)
                                : SyncState::failed(*event.startDate, *event.endDate, event.error);

    switch (event.type) {
    case MirrorEvent::setup:
        m_setupState = state;
        Q_EMIT setupStateChanged();
        break;
    case MirrorEvent::importing:
        m_importState = state;
        Q_EMIT importStateChanged();
        break;
    case MirrorEvent::exporting:
        m_exportState = state;
        Q_EMIT exportStateChanged();
        break;
    default: break; // other kinds of work keep no state
    }
    // Keeps the latest error from any kind of event; a later success does not clear it.
    if (event.error)
        m_lastError = event.error;
}

std::optional<MirrorError> SyncMonitor::errorOf(const SyncState& state) const {
    // "!= true" covers both an unknown and an unavailable network; a failed state that carries no
    // error also yields nothing.
    if (m_networkAvailable != true || state.kind() != SyncState::Kind::failed)
        return std::nullopt;
    return state.error();
}

bool SyncMonitor::hasSyncError() const {
    return setupError() || importError() || exportError();
}

bool SyncMonitor::isReadyToSync() const {
    // An unknown network or account status makes this false, as does a setup that has not yet
    // succeeded.
    return m_iCloudAccountStatus == AccountStatus::available && m_networkAvailable == true && !hasSyncError() &&
           m_setupState.kind() == SyncState::Kind::succeeded;
}

bool SyncMonitor::isNotSyncing() const {
    return m_importState.kind() == SyncState::Kind::notStarted && isReadyToSync();
}

SyncSummaryStatus SyncMonitor::summaryStatus() const {
    using Kind = SyncState::Kind;
    const auto any = [this](Kind kind) {
        return m_setupState.kind() == kind || m_importState.kind() == kind || m_exportState.kind() == kind;
    };
    // Checks run in order and the first match wins; an unknown network (nullopt) does not count as
    // noNetwork here. For example, network false with the account unavailable gives noNetwork.
    if (m_networkAvailable == false)
        return SyncSummaryStatus::noNetwork;
    // An account status not yet received also counts as not available.
    if (m_iCloudAccountStatus != AccountStatus::available)
        return SyncSummaryStatus::accountNotAvailable;
    if (hasSyncError())
        return SyncSummaryStatus::error;
    if (isNotSyncing())
        return SyncSummaryStatus::notSyncing;
    if (m_importState.kind() == Kind::notStarted && m_exportState.kind() == Kind::notStarted &&
        m_setupState.kind() == Kind::notStarted)
        return SyncSummaryStatus::notStarted;
    if (any(Kind::inProgress))
        return SyncSummaryStatus::inProgress;
    // For example, setup and import succeeded while export never started falls through to unknown.
    if (m_importState.kind() == Kind::succeeded && m_exportState.kind() == Kind::succeeded)
        return SyncSummaryStatus::succeeded;
    return SyncSummaryStatus::unknown;
}

QVariant SyncMonitor::networkAvailableValue() const {
    // An empty QVariant reads as undefined in QML until the first report.
    return m_networkAvailable ? QVariant(*m_networkAvailable) : QVariant();
}

QVariant SyncMonitor::iCloudAccountStatusValue() const {
    return m_iCloudAccountStatus ? QVariant(int(*m_iCloudAccountStatus)) : QVariant();
}
