#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The files of a sync folder. Each machine writes only its own folder,
// <sync folder>/Penmoria/<device id>/, holding:
//   device.json                  its manifest (device id, host name, app version, format version)
//   <first>-<last>.changes       changes first..last of its log, in order, never changed once written
//   snapshot-<last>.changes      the machine's current records and deletions, standing for 1..last
// A change file is a header line, one JSON change per line and an end line with the line count and
// the SHA-256 of everything before it; a file without a matching end line is partial and skipped.
namespace MirrorFormat {

constexpr int formatVersion = 1;
// Nothing larger is read: a bigger file is not ours, or is hostile.
constexpr qint64 maximumFileSize = qint64(256) << 20;

QString folderName(); // "Penmoria"
QString manifestName(); // "device.json"

// Device ids are UUIDs without braces in lower case; anything else names no device.
bool isDeviceId(const QString& name);

struct SegmentName {
    bool snapshot = false;
    qint64 first = 1; // a snapshot stands for 1..last
    qint64 last = 0;
    bool operator==(const SegmentName&) const = default;
};
// Only our own names, exactly: temporary and partial files of any sync engine are not segments.
std::optional<SegmentName> parseSegmentName(const QString& fileName);
QString segmentFileName(const SegmentName& name);

struct Change {
    qint64 sequence = 0; // 0 in a snapshot
    QString entity;
    QString record;      // the record's id
    qint64 modified = 0; // milliseconds since the epoch
    bool deleted = false;
    QJsonObject values;  // attribute name -> JSON value (text, milliseconds, or null)
};

QByteArray encodeChange(const Change& change);
// A whole segment: header, lines, end line.
QByteArray encodeSegment(const QString& device, const SegmentName& name, const QList<QByteArray>& lines);

struct Segment {
    QString device;
    SegmentName name;
    QList<Change> changes;
    QStringList problems; // lines skipped, each with why
    QByteArray checksum;  // as its end line gives it: tells two files of one name apart
};
// Checks the end line and the checksum first; a file that fails them is partial and nothing of it
// is used (error set). Lines that are well formed but wrong are skipped and listed in problems.
std::optional<Segment> decodeSegment(const QByteArray& bytes, const QString& expectedDevice,
                                     const SegmentName& expectedName, QString* error);

struct Manifest {
    QString device;
    QString hostName;
    QString appVersion;
    int format = formatVersion;
};
QByteArray encodeManifest(const Manifest& manifest);
std::optional<Manifest> decodeManifest(const QByteArray& bytes, QString* error);

} // namespace MirrorFormat
