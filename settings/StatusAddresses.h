#pragma once

#include "AIModel.h"

#include <QString>
#include <QUrl>

// Where the providers publish their service status. Configuration with the public addresses as
// defaults: the environment first, then the settings store.
namespace StatusAddresses {

inline const QString documentEnvironmentVariable = QStringLiteral("PENMORIA_STATUS_URL");
inline const QString documentSettingsKey = QStringLiteral("statusDocumentURL");

// OpenAI's status summary document (its status page's host, path "/api/v2/status.json").
QUrl statusDocument();
// The provider's public status page; "statusPages/<provider>" in the settings overrides it.
QUrl statusPage(AIModelProvider provider);
// Opens the status page of a provider given by raw value in the browser; an unknown one is ignored.
void openStatusPage(const QString& provider);

} // namespace StatusAddresses
