#pragma once

#include <QString>

// Known secrets (API keys) that must never be printed. Whatever is printed through the console or
// Qt's message handler is scrubbed of every registered secret first.
namespace Secrets {

void registerSecret(const QString& secret);
QString scrub(const QString& text);

// Installs a Qt message handler that scrubs every message before the previous handler sees it.
void installMessageFilter();

} // namespace Secrets
