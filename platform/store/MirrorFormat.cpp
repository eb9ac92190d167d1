/*
 * Reads and writes the mirror's files: segment file names, change segments and the device
 * manifest. A segment is a header line, one compact JSON change per line, and an end line with the
 * line count and the SHA-256 hex of everything before it. decodeSegment checks the end line, the
 * checksum and the header against the name and device the caller expects, then decodes each line.
 * A bad line is recorded as a problem and skipped rather than failing the whole segment.
 */
#include "MirrorFormat.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace MirrorFormat {

namespace {
const QByteArray magic = QByteArrayLiteral("penmoria-changes");
const QByteArray endMark = QByteArrayLiteral("end ");

// Padding to 20 digits makes names sort by number when sorted as text: 42 becomes
// "00000000000000000042".
QString padded(qint64 n) { return QStringLiteral("%1").arg(n, 20, 10, QLatin1Char('0')); }
} // namespace

QString folderName() { return QStringLiteral("Penmoria"); }
QString manifestName() { return QStringLiteral("device.json"); }

bool isDeviceId(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(name).hasMatch();
}

// A change file names a first and a last sequence number; a snapshot names only its last and is
// taken to start at 1.
std::optional<SegmentName> parseSegmentName(const QString& fileName) {
    static const QRegularExpression changes(QStringLiteral("^(\\d{20})-(\\d{20})\\.changes$"));
    static const QRegularExpression snapshot(QStringLiteral("^snapshot-(\\d{20})\\.changes$"));
    bool ok1 = false, ok2 = false;
    if (const auto m = changes.match(fileName); m.hasMatch()) {
        SegmentName name{false, m.captured(1).toLongLong(&ok1), m.captured(2).toLongLong(&ok2)};
        // Rejects numbers that do not fit in a qint64, ranges starting below 1 and ranges that run
        // backwards, such as first 5 and last 3.
        if (ok1 && ok2 && name.first >= 1 && name.first <= name.last)
            return name;
    } else if (const auto s = snapshot.match(fileName); s.hasMatch()) {
        SegmentName name{true, 1, s.captured(1).toLongLong(&ok1)};
        if (ok1 && name.last >= 1)
            return name;
    }
    return std::nullopt;
}

QString segmentFileName(const SegmentName& name) {
    if (name.snapshot)
        return QStringLiteral("snapshot-") + padded(name.last) + QStringLiteral(".changes");
    return padded(name.first) + QLatin1Char('-') + padded(name.last) + QStringLiteral(".changes");
}

QByteArray encodeChange(const Change& change) {
    QJsonObject object;
    // Snapshot changes carry sequence 0, which writes no "seq" key; decodeLine requires one only
    // outside snapshots.
    if (change.sequence > 0)
        object.insert(QStringLiteral("seq"), change.sequence);
    object.insert(QStringLiteral("e"), change.entity);
    object.insert(QStringLiteral("id"), change.record);
    object.insert(QStringLiteral("t"), change.modified);
    // A deletion carries no values; decodeLine requires "set" only when "del" is not true.
    if (change.deleted)
        object.insert(QStringLiteral("del"), true);
    else
        object.insert(QStringLiteral("set"), change.values);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray encodeSegment(const QString& device, const SegmentName& name, const QList<QByteArray>& lines) {
    // The header has six space-separated fields: magic, format version, device, "snapshot" or
    // "log", first and last. decodeSegment rejects any other field count.
    QByteArray bytes = magic + ' ' + QByteArray::number(formatVersion) + ' ' + device.toLatin1() + ' ' +
                       (name.snapshot ? "snapshot" : "log") + ' ' + QByteArray::number(name.first) + ' ' +
                       QByteArray::number(name.last) + '\n';
    for (const QByteArray& line : lines)
        bytes += line + '\n';
    // The checksum covers the header and every change line, including their line feeds, but not
    // the end line itself.
    const QByteArray sum = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return bytes + endMark + QByteArray::number(lines.size()) + ' ' + sum + '\n';
}

namespace {
std::optional<Change> decodeLine(const QByteArray& line, bool snapshot, QString* why) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (!document.isObject()) {
        *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    Change change;
    const QJsonValue seq = o.value(QStringLiteral("seq")), t = o.value(QStringLiteral("t"));
    const QJsonValue e = o.value(QStringLiteral("e")), id = o.value(QStringLiteral("id"));
    // seq must be a whole number of at least 1; comparing the double with its integer conversion
    // rejects fractions such as 2.5.
    if (!snapshot && (!seq.isDouble() || seq.toDouble() < 1 || seq.toDouble() != double(seq.toInteger()))) {
        *why = QStringLiteral("no sequence number");
        return std::nullopt;
    }
    // The time must be a whole number too, and id must parse as a UUID; QUuid::fromString gives a
    // null UUID for text it cannot read.
    if (!t.isDouble() || t.toDouble() != double(t.toInteger()) || !e.isString() || !id.isString() ||
        QUuid::fromString(id.toString()).isNull()) {
        *why = QStringLiteral("no entity, record or time");
        return std::nullopt;
    }
    change.sequence = snapshot ? 0 : seq.toInteger();
    change.entity = e.toString();
    // The record is rewritten in braceless form, so braced and unbraced input end up as the same
    // text.
    change.record = QUuid::fromString(id.toString()).toString(QUuid::WithoutBraces);
    change.modified = t.toInteger();
    // A missing or non-boolean "del" counts as not deleted.
    change.deleted = o.value(QStringLiteral("del")).toBool(false);
    if (!change.deleted) {
        const QJsonValue set = o.value(QStringLiteral("set"));
        if (!set.isObject()) {
            *why = QStringLiteral("no values");
            return std::nullopt;
        }
        change.values = set.toObject();
    }
    return change;
}
} // namespace

std::optional<Segment> decodeSegment(const QByteArray& bytes, const QString& expectedDevice,
                                     const SegmentName& expectedName, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A file cut off while being written lacks its final line feed.
    if (!bytes.endsWith('\n'))
        return fail(QStringLiteral("incomplete file"));
    // Searching back from before the last line feed finds the start of the end line; 0 means the
    // file has no line before it, hence no header.
    const qsizetype endStart = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QByteArray endLine = bytes.mid(endStart, bytes.size() - endStart - 1);
    const QByteArray body = bytes.left(endStart);
    const QList<QByteArray> endParts = endLine.split(' ');
    // endMark ends with the separating space, so trimming it gives the first field "end".
    if (endStart == 0 || endParts.size() != 3 || endParts[0] != endMark.trimmed())
        return fail(QStringLiteral("incomplete file"));
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != endParts[2])
        return fail(QStringLiteral("checksum does not match"));

    QList<QByteArray> lines = body.split('\n');
    // Splitting leaves an empty entry after the body's final line feed.
    lines.removeLast(); // after the final line feed
    const QList<QByteArray> header = lines.value(0).split(' ');
    if (header.size() != 6 || header[0] != magic)
        return fail(QStringLiteral("not a change file"));
    bool ok = false;
    const int format = header[1].toInt(&ok);
    // Any format up to formatVersion is read; only newer ones are refused.
    if (!ok || format > formatVersion)
        return fail(QStringLiteral("written by a newer format (%1)").arg(QString::fromLatin1(header[1])));
    const bool snapshot = header[3] == "snapshot";
    if (QString::fromLatin1(header[2]) != expectedDevice || snapshot != expectedName.snapshot ||
        header[4].toLongLong() != expectedName.first || header[5].toLongLong() != expectedName.last)
        return fail(QStringLiteral("header does not match the file's name and folder"));
    // The count in the end line excludes the header line.
    if (endParts[1].toLongLong() != lines.size() - 1)
        return fail(QStringLiteral("line count does not match"));

    Segment segment{expectedDevice, expectedName, {}, {}, endParts[2]};
    // Starting at first - 1 lets the first change carry sequence first. Each later change must
    // exceed the last accepted one and stay within last; gaps are allowed. Example: in segment
    // 5–9, the sequences 5, 7, 6 leave 6 rejected.
    qint64 previous = expectedName.first - 1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString why;
        std::optional<Change> change = decodeLine(lines[i], snapshot, &why);
        if (change && !snapshot && (change->sequence <= previous || change->sequence > expectedName.last)) {
            change.reset();
            why = QStringLiteral("sequence number out of order");
        }
        if (!change) {
            segment.problems << QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            continue;
        }
        // Only accepted lines move previous, so a rejected line does not affect the check of the
        // next one.
        previous = change->sequence;
        segment.changes << std::move(*change);
    }
    return segment;
}

QByteArray encodeManifest(const Manifest& manifest) {
    QJsonObject object{{QStringLiteral("device"), manifest.device},
                       {QStringLiteral("hostName"), manifest.hostName},
                       {QStringLiteral("appVersion"), manifest.appVersion},
                       {QStringLiteral("format"), manifest.format}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<Manifest> decodeManifest(const QByteArray& bytes, QString* error) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject o = document.object();
    // format must be a number and device a lower-case hyphenated UUID; hostName and appVersion may
    // be missing and then read as empty strings.
    if (!document.isObject() || !o.value(QStringLiteral("format")).isDouble() ||
        !isDeviceId(o.value(QStringLiteral("device")).toString())) {
        if (error)
            *error = QStringLiteral("unreadable device manifest");
        return std::nullopt;
    }
    return Manifest{o.value(QStringLiteral("device")).toString(), o.value(QStringLiteral("hostName")).toString(),
                    o.value(QStringLiteral("appVersion")).toString(), o.value(QStringLiteral("format")).toInt()};
}

} // namespace MirrorFormat
