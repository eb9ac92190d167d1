/*
 * Runs a syncthing instance for tests, confined to a private home folder and to 127.0.0.1.
 * generate() creates the configuration and reads this device's id. configure() rewrites it to
 * listen only on loopback, turn off discovery, relays, NAT, upgrades and reporting, and share one
 * folder with one peer; start() launches serve and waits until the log shows the loopback
 * listener. loopbackProblems() rereads the configuration to confirm those settings, while
 * outwardLogLines(), processes() and nonLoopbackSockets() inspect the running instance's log and
 * its sockets under /proc. stop() terminates the process, and the destructor calls it.
 */
#include "LoopbackSyncthing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// Options that must read exactly so before the first start.
const QList<std::pair<QString, QString>> requiredOptions = {
    {QStringLiteral("globalAnnounceEnabled"), QStringLiteral("false")},
    {QStringLiteral("localAnnounceEnabled"), QStringLiteral("false")},
    {QStringLiteral("relaysEnabled"), QStringLiteral("false")},
    {QStringLiteral("natEnabled"), QStringLiteral("false")},
    {QStringLiteral("crashReportingEnabled"), QStringLiteral("false")},
    {QStringLiteral("startBrowser"), QStringLiteral("false")},
    {QStringLiteral("announceLANAddresses"), QStringLiteral("false")},
    {QStringLiteral("restartOnWakeup"), QStringLiteral("false")},
    {QStringLiteral("urAccepted"), QStringLiteral("-1")},
    {QStringLiteral("autoUpgradeIntervalH"), QStringLiteral("0")},
    {QStringLiteral("stunKeepaliveStartS"), QStringLiteral("0")},
    {QStringLiteral("stunKeepaliveMinS"), QStringLiteral("0")},
};

bool isLoopbackTcp(const QString& address) {
    static const QRegularExpression pattern(QStringLiteral("^tcp://127\\.0\\.0\\.1:\\d+$"));
    return pattern.match(address).hasMatch();
}

// Returns null and fills error when the file cannot be opened or parsed, preferring the parser's
// message and falling back to the file's error when parsing never ran.
std::unique_ptr<QDomDocument> readConfig(const QString& path, QString* error) {
    QFile file(path);
    auto document = std::make_unique<QDomDocument>();
    QString message;
    if (!file.open(QIODevice::ReadOnly) || !document->setContent(file.readAll(), &message)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, message.isEmpty() ? file.errorString() : message);
        return nullptr;
    }
    return document;
}

// Collects every direct child with the tag, so callers can count duplicates or remove them all
// without disturbing the walk.
QList<QDomElement> children(const QDomElement& parent, const QString& tag) {
    QList<QDomElement> found;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        found << e;
    return found;
}

// Creates the child element if it is missing, then replaces all its content with one text node, so
// repeated calls leave a single value.
void setText(QDomDocument& document, QDomElement parent, const QString& tag, const QString& text) {
    QDomElement element = parent.firstChildElement(tag);
    if (element.isNull())
        element = parent.appendChild(document.createElement(tag)).toElement();
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(document.createTextNode(text));
}

// "0100007F:1F90" (IPv4, little-endian words) or 32 hex digits (IPv6) from /proc/net.
bool isLoopbackOrUnspecified(const QString& hexAddress, bool local) {
    // Only the part before the colon is the address; the port after it is ignored.
    const QString address = hexAddress.section(QLatin1Char(':'), 0, 0);
    // Eight hex digits are IPv4 in little-endian order, so the first octet comes last and a 7F
    // ending means any 127.x.x.x address; all zeros counts only for the remote side, where it
    // means no peer.
    if (address.size() == 8)
        return address.endsWith(QStringLiteral("7F")) || (!local && address == QStringLiteral("00000000"));
    // For IPv6 this accepts ::1 in /proc's word order, an IPv4-mapped loopback address, and, for
    // the remote side only, the all-zero address.
    return address == QStringLiteral("00000000000000000000000001000000") ||       // ::1
           (address.startsWith(QStringLiteral("0000000000000000FFFF0000")) && address.endsWith(QStringLiteral("7F"))) ||
           (!local && address == QString(32, QLatin1Char('0')));
}

} // namespace

LoopbackSyncthing::LoopbackSyncthing(QString home) : m_home(std::move(home)) {
    // Merging stderr into stdout lets one buffer hold everything that start() searches for the
    // listener line.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Output is appended as it arrives, so m_log keeps the whole log while the pipe is drained.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { m_log += m_process.readAllStandardOutput(); });
}

LoopbackSyncthing::~LoopbackSyncthing() { stop(); }

// Looks up syncthing on PATH; an empty result makes the later process starts fail.
QString LoopbackSyncthing::executable() { return QStandardPaths::findExecutable(QStringLiteral("syncthing")); }

QString LoopbackSyncthing::configPath() const { return QDir(m_home).filePath(QStringLiteral("config.xml")); }

bool LoopbackSyncthing::generate(QString* error) {
    QProcess generate;
    generate.setProcessChannelMode(QProcess::MergedChannels);
    // generate writes keys and a configuration into the private home; --no-default-folder stops it
    // adding a shared folder of its own.
    generate.start(executable(), {QStringLiteral("generate"), QStringLiteral("--home=") + m_home,
                                  QStringLiteral("--no-default-folder")});
    // Failure covers a 30 s timeout, a crash and a nonzero exit, and the message combines the
    // output with the process error.
    if (!generate.waitForFinished(30000) || generate.exitStatus() != QProcess::NormalExit || generate.exitCode() != 0) {
        *error = QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(generate.readAll()) +
                 generate.errorString();
        return false;
    }
    const std::unique_ptr<QDomDocument> config = readConfig(configPath(), error);
    if (!config)
        return false;
    // The first device element in the generated configuration is this instance's own entry, whose
    // id configure() later needs.
    m_deviceId = config->documentElement().firstChildElement(QStringLiteral("device")).attribute(QStringLiteral("id"));
    if (m_deviceId.isEmpty()) {
        *error = QStringLiteral("no device id in the generated configuration");
        return false;
    }
    return true;
}

bool LoopbackSyncthing::configure(const QString& folderId, const QString& folder, quint16 listenPort, quint16 guiPort,
                                  const QString& peerId, quint16 peerPort, QString* error) {
    std::unique_ptr<QDomDocument> config = readConfig(configPath(), error);
    if (!config)
        return false;
    QDomDocument& doc = *config;
    QDomElement root = doc.documentElement();
    QDomElement options = root.firstChildElement(QStringLiteral("options"));
    // Removing every existing listen address, STUN server and announce server first leaves only
    // the values set below, with no generated default beside them.
    for (const QString& tag : {QStringLiteral("listenAddress"), QStringLiteral("stunServer"),
                               QStringLiteral("globalAnnounceServer")}) {
        for (QDomElement& e : children(options, tag))
            options.removeChild(e);
    }
    // Kept so that start() knows which listener line to wait for.
    m_listenPort = listenPort;
    const QString listen = QStringLiteral("tcp://127.0.0.1:%1").arg(listenPort);
    setText(doc, options, QStringLiteral("listenAddress"), listen);
    // Each required option is written with exactly its value, which loopbackProblems() later
    // checks.
    for (const auto& [name, value] : requiredOptions)
        setText(doc, options, name, value);
    // The GUI and API are bound to loopback on their own port.
    setText(doc, root.firstChildElement(QStringLiteral("gui")), QStringLiteral("address"),
            QStringLiteral("127.0.0.1:%1").arg(guiPort));
    // Our own entry says "dynamic" (look me up): give it the address instead.
    setText(doc, root.firstChildElement(QStringLiteral("device")), QStringLiteral("address"), listen);

    // The peer gets a device entry with a fixed loopback address, so it never has to be looked up.
    QDomElement peer = doc.createElement(QStringLiteral("device"));
    peer.setAttribute(QStringLiteral("id"), peerId);
    peer.setAttribute(QStringLiteral("name"), QStringLiteral("peer"));
    setText(doc, peer, QStringLiteral("address"), QStringLiteral("tcp://127.0.0.1:%1").arg(peerPort));
    // Placed right after this instance's own device entry.
    root.insertAfter(peer, root.firstChildElement(QStringLiteral("device")));

    QDomElement shared = doc.createElement(QStringLiteral("folder"));
    shared.setAttribute(QStringLiteral("id"), folderId);
    shared.setAttribute(QStringLiteral("label"), folderId);
    shared.setAttribute(QStringLiteral("path"), folder);
    shared.setAttribute(QStringLiteral("type"), QStringLiteral("sendreceive"));
    // A 5 s rescan plus a file watcher with a 1 s delay make changes in the folder get noticed
    // quickly.
    shared.setAttribute(QStringLiteral("rescanIntervalS"), QStringLiteral("5"));
    shared.setAttribute(QStringLiteral("fsWatcherEnabled"), QStringLiteral("true"));
    shared.setAttribute(QStringLiteral("fsWatcherDelayS"), QStringLiteral("1"));
    // The folder lists both this device and the peer, so exactly these two share it.
    for (const QString& id : {m_deviceId, peerId}) {
        QDomElement member = doc.createElement(QStringLiteral("device"));
        member.setAttribute(QStringLiteral("id"), id);
        shared.appendChild(member);
    }
    // The folder goes before the first device element, keeping folders ahead of devices in the
    // file.
    root.insertBefore(shared, root.firstChildElement(QStringLiteral("device")));

    QFile file(configPath());
    // Writes the whole document back with four-space indentation, replacing the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(doc.toByteArray(4)) < 0) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Returns readable problem descriptions, where an empty list means every check passed; an
// unreadable configuration gives a single problem, its read error.
QStringList LoopbackSyncthing::loopbackProblems() const {
    QString error;
    const std::unique_ptr<QDomDocument> config = readConfig(configPath(), &error);
    if (!config)
        return {error};
    QStringList problems;
    const QDomElement root = config->documentElement();
    const QDomElement options = root.firstChildElement(QStringLiteral("options"));
    for (const auto& [name, value] : requiredOptions) {
        const QList<QDomElement> found = children(options, name);
        // Each required option must appear exactly once with its exact trimmed text, so a missing
        // or duplicated option is reported.
        if (found.size() != 1 || found.first().text().trimmed() != value)
            problems << QStringLiteral("%1 is not %2").arg(name, value);
    }
    const QList<QDomElement> listen = children(options, QStringLiteral("listenAddress"));
    // With no listen address syncthing would choose its own, so that case is reported too.
    if (listen.isEmpty())
        problems << QStringLiteral("no listen address");
    for (const QDomElement& e : listen) {
        if (!isLoopbackTcp(e.text().trimmed()))
            problems << QStringLiteral("listens on %1").arg(e.text());
    }
    for (const QString& tag : {QStringLiteral("stunServer"), QStringLiteral("globalAnnounceServer")}) {
        if (!children(options, tag).isEmpty())
            problems << tag + QStringLiteral(" entries are left");
    }
    // Every gui element is checked, not only the first.
    for (const QDomElement& gui : children(root, QStringLiteral("gui"))) {
        if (!gui.firstChildElement(QStringLiteral("address")).text().trimmed().startsWith(QStringLiteral("127.0.0.1:")))
            problems << QStringLiteral("the GUI and API listen beyond 127.0.0.1");
    }
    // Only device elements directly under the root are visited, not the device members listed
    // inside folders.
    for (const QDomElement& device : children(root, QStringLiteral("device"))) {
        for (const QDomElement& address : children(device, QStringLiteral("address"))) {
            if (!isLoopbackTcp(address.text().trimmed()))
                problems << QStringLiteral("device %1 is reached at %2").arg(device.attribute(QStringLiteral("id")),
                                                                               address.text());
        }
    }
    return problems;
}

bool LoopbackSyncthing::start(QString* error) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables switch off upgrades, the default folder and restarts, alongside the matching
    // command-line flags.
    environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), m_home); // nothing of it lands in the real home
    m_process.setProcessEnvironment(environment);
    m_process.start(executable(), {QStringLiteral("serve"), QStringLiteral("--home=") + m_home,
                                   QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                                   QStringLiteral("--no-upgrade"), QStringLiteral("--no-default-folder")});
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    // The line syncthing logs when its loopback listener starts, using the port set by
    // configure().
    const QByteArray listening = QStringLiteral("TCP listener (127.0.0.1:%1) starting").arg(m_listenPort).toUtf8();
    // Waits up to 20 s for that line, or stops early if the process exits; the log grows through
    // the readyRead connection while qWaitFor spins the event loop.
    const bool started = QTest::qWaitFor([&] { return m_log.contains(listening) || !isRunning(); }, 20000);
    // An exit counts as failure even if the line appeared, and the error carries the last 2000
    // characters of the log.
    if (!started || !isRunning()) {
        *error = QStringLiteral("syncthing did not start listening: ") + log().right(2000);
        return false;
    }
    return true;
}

void LoopbackSyncthing::stop() {
    if (!isRunning())
        return;
    // Asks the process to terminate first and kills it only if it has not exited after 10 s.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString LoopbackSyncthing::log() {
    // Drains anything still unread in the pipe, which the readyRead handler may not have received
    // yet.
    m_log += m_process.readAllStandardOutput();
    return QString::fromUtf8(m_log);
}

QStringList LoopbackSyncthing::outwardLogLines() {
    // Matches whole words about discovery, relays, upgrades, announcements, STUN, NAT, UPnP or
    // PMP, and usage or crash reports, ignoring case, so any log line mentioning outward traffic
    // is returned.
    static const QRegularExpression outward(
        QStringLiteral("\\b(discover\\w*|relays?|upgrad\\w*|announc\\w*|stun|nat|upnp|pmp|usage report\\w*|crash "
                       "report\\w*)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    for (const QString& line : log().split(QLatin1Char('\n'))) {
        if (outward.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

QList<qint64> LoopbackSyncthing::processes() const {
    QList<qint64> found;
    // A process belongs to this instance when one of its NUL-separated arguments is exactly
    // "--home=" plus this home, so instances with other homes are not counted.
    const QByteArray marker = (QStringLiteral("--home=") + m_home).toUtf8();
    // Only numeric directory names under /proc are process ids, and everything else is skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(marker))
            found << pid;
    }
    return found;
}

// Counts in *seen every socket row found for this instance's processes, and returns only the rows
// that are not loopback.
QStringList LoopbackSyncthing::nonLoopbackSockets(int* seen) const {
    *seen = 0;
    QSet<QString> inodes;
    for (const qint64 pid : processes()) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            char target[256] = {};
            // readlink does not add a terminator; the buffer is zeroed and read one byte short,
            // and a negative length gives an empty link.
            const ssize_t length = ::readlink(QDir(fds).filePath(fd).toLocal8Bit().constData(), target, sizeof target - 1);
            const QString link = QString::fromLocal8Bit(target, length > 0 ? length : 0);
            // Socket descriptors link to "socket:[inode]"; the inode between the brackets is what
            // the /proc/net tables list.
            if (link.startsWith(QStringLiteral("socket:[")))
                inodes.insert(link.mid(8).chopped(1));
        }
    }
    QStringList outward;
    for (const QString& table : {QStringLiteral("tcp"), QStringLiteral("tcp6"), QStringLiteral("udp"),
                                 QStringLiteral("udp6"), QStringLiteral("raw"), QStringLiteral("raw6")}) {
        QFile file(QStringLiteral("/proc/net/") + table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Starts at 1 to skip each table's header row.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList fields = QString::fromLatin1(lines[i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // In these tables field 9 is the inode and fields 1 and 2 are the local and remote
            // addresses; shorter lines, such as the trailing empty one, are skipped.
            if (fields.size() < 10 || !inodes.contains(fields[9]))
                continue;
            ++*seen;
            // Any raw socket is reported, as is a TCP or UDP socket whose local address is not
            // loopback or whose remote address is neither loopback nor unspecified.
            if (table.startsWith(QStringLiteral("raw")) || !isLoopbackOrUnspecified(fields[1], true) ||
                !isLoopbackOrUnspecified(fields[2], false))
                outward << QStringLiteral("%1 %2 -> %3").arg(table, fields[1], fields[2]);
        }
    }
    return outward;
}

// Returns up to count distinct ports; a listen that fails simply yields fewer.
QList<quint16> LoopbackSyncthing::freePorts(int count) {
    // Held open together so that they differ, closed just before use.
    std::vector<std::unique_ptr<QTcpServer>> servers;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        // Port 0 makes the system pick a free port on 127.0.0.1.
        if (server->listen(QHostAddress::LocalHost, 0))
            ports << server->serverPort();
        // The servers close when the vector goes out of scope at return, so the caller gets ports
        // that were free a moment ago but are no longer reserved.
        servers.push_back(std::move(server));
    }
    return ports;
}
