/*
 * Builds support e-mail text and addresses, and tells whether the desktop has a mailto handler.
 * mailtoUrl percent-encodes the subject and a CRLF body into the query of a mailto address.
 * hasMailHandler follows the XDG mime-apps lookup: it reads the list files in precedence order,
 * then each applications directory's cache. It stops at the first mailto entry whose desktop file
 * exists. desktopHasMailHandler supplies the directories and desktop names from the environment,
 * with defaults.
 */
#include "SupportMail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SupportMail {

namespace {

const QString mailtoType = QStringLiteral("x-scheme-handler/mailto");

// The desktop entries a list file names for mailto under one of its groups; "a;b;" lists several.
QStringList entriesIn(const QString& path, const QStringList& groups) {
    QStringList ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ids;
    // Lines before the first group header keep an empty group name, so they count under no group.
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        if (!groups.contains(group))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only a key that is exactly the mailto type counts. A value of "a.desktop;b.desktop;"
        // yields two ids, and the trailing empty part is dropped.
        if (eq < 0 || line.left(eq).trimmed() != mailtoType)
            continue;
        for (const QString& id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ids.append(id.trimmed());
    }
    return ids;
}

// A desktop file id names "<dir>/applications/<id>", where "a-b.desktop" may also be "a/b.desktop".
bool entryExists(const QString& id, const QStringList& applicationDirs) {
    // An id containing ".." or starting with a slash could name a file outside the applications
    // directories, so it never counts.
    if (id.contains(QLatin1String("..")) || id.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& dir : applicationDirs) {
        if (QFileInfo::exists(QDir(dir).filePath(id)))
            return true;
        QString nested = id;
        // Dashes turn into slashes one at a time from the left and stay turned. So "a-b-c.desktop"
        // tries "a/b-c.desktop", then "a/b/c.desktop".
        for (qsizetype dash = nested.indexOf(QLatin1Char('-')); dash >= 0; dash = nested.indexOf(QLatin1Char('-'), dash + 1)) {
            nested[dash] = QLatin1Char('/');
            if (QFileInfo::exists(QDir(dir).filePath(nested)))
                return true;
        }
    }
    return false;
}

QStringList splitDirs(const QString& value, const QString& fallback) {
    // An empty value, whether unset or set to nothing, falls back to the default list.
    const QStringList dirs = (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

} // namespace

QString subject(const QString& suffix) {
    return appName + suffix;
}

QString body(const QString& name, const QString& appVersion, const QString& deviceModel, const QString& osVersion) {
    // The head is twelve line breaks, a row of 36 dashes and a note; the details then follow one
    // per line.
    static const QString head = QString(12, QLatin1Char('\n')) + QString(36, QLatin1Char('-')) +
                                QStringLiteral("\n\nPlease don't remove the info below for debug purposes:\n\n");
    return head + name + QStringLiteral(" Version: ") + appVersion + QStringLiteral("\nDevice Type: ") + deviceModel +
           QStringLiteral("\nOS Version: ") + osVersion;
}

QUrl mailtoUrl(const QString& address, const QString& subjectText, const QString& bodyText) {
    QStringList fields;
    if (!subjectText.isEmpty())
        fields.append(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subjectText)));
    if (!bodyText.isEmpty()) {
        // Line breaks travel as CRLF in a mailto: body; mail clients read a bare LF inconsistently.
        QString crlf = bodyText;
        // Existing CRLF pairs are first folded to LF so they do not become CR CR LF. A body of two
        // lines joined by LF ends up joined by %0D%0A.
        crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        fields.append(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(crlf)));
    }
    // The at sign stays literal in the address. With an empty address, the text starts "mailto:?"
    // whenever a field is present.
    QString text = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@"));
    if (!fields.isEmpty())
        text += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    return QUrl(text, QUrl::StrictMode);
}

bool hasMailHandler(const QStringList& configDirs, const QStringList& dataDirs, const QString& desktop) {
    QStringList applicationDirs;
    for (const QString& dir : dataDirs)
        applicationDirs.append(QDir(dir).filePath(QStringLiteral("applications")));

    // The list files in order of precedence, as the mime-apps rules give them.
    QStringList lists;
    for (const QString& dir : configDirs) {
        // A desktop value of "X:Y" adds x-mimeapps.list and y-mimeapps.list ahead of the plain
        // mimeapps.list in each config directory.
        for (const QString& name : desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            lists.append(QDir(dir).filePath(name.toLower() + QStringLiteral("-mimeapps.list")));
        lists.append(QDir(dir).filePath(QStringLiteral("mimeapps.list")));
    }
    for (const QString& dir : applicationDirs)
        lists.append(QDir(dir).filePath(QStringLiteral("mimeapps.list")));

    const QStringList groups{QStringLiteral("Default Applications"), QStringLiteral("Added Associations")};
    for (const QString& list : lists) {
        for (const QString& id : entriesIn(list, groups)) {
            // A listed id whose desktop file is missing is skipped, so a stale default does not
            // hide a later one that exists.
            if (entryExists(id, applicationDirs))
                return true;
        }
    }
    // Every installed entry that declares the scheme is a handler too.
    for (const QString& dir : applicationDirs) {
        for (const QString& id : entriesIn(QDir(dir).filePath(QStringLiteral("mimeinfo.cache")), {QStringLiteral("MIME Cache")})) {
            if (entryExists(id, applicationDirs))
                return true;
        }
    }
    return false;
}

bool desktopHasMailHandler() {
    const QString home = QDir::homePath();
    QStringList configDirs{qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))};
    configDirs += splitDirs(qEnvironmentVariable("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    QStringList dataDirs{qEnvironmentVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))};
    dataDirs += splitDirs(qEnvironmentVariable("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    return hasMailHandler(configDirs, dataDirs, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

} // namespace SupportMail
