#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The support e-mail: its subject, its body with the debug block, and the mailto: address that
// hands all of it to the desktop's mail client.
namespace SupportMail {

inline const QString appName = QStringLiteral("Penmoria");

// appName followed by " Question", " Bug Report" or " Feature Request".
QString subject(const QString& suffix);
// Twelve empty lines, the separator, the request line and the three debug lines, no final break.
QString body(const QString& appName, const QString& appVersion, const QString& deviceModel,
             const QString& osVersion);
// mailto:<address>?subject=...&body=..., every reserved character percent-encoded (UTF-8) and the
// body's line breaks written as CRLF; an empty subject or body is left out.
QUrl mailtoUrl(const QString& address, const QString& subject, const QString& body);

// Whether the desktop has a handler for mailto: addresses, found as xdg-mime finds one: the
// desktop entries named for x-scheme-handler/mailto in the mimeapps.list files and mimeinfo.cache
// of the XDG config and data folders, counting only entries that exist.
bool desktopHasMailHandler();
// The same search over given folders (tests).
bool hasMailHandler(const QStringList& configDirs, const QStringList& dataDirs, const QString& desktop);

} // namespace SupportMail
