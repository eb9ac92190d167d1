#include "WorkspaceActions.h"

#include "AIModel.h"
#include "Console.h"
#include "Haptics.h"

#include <QtQml/qqmlextensionplugin.h>

// The workspace's sheets show the screens of these modules: every program that loads the workspace
// module loads theirs too, so no program imports them itself.
Q_IMPORT_QML_PLUGIN(Penmoria_TemplatesPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_HistoryPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_SettingsPlugin)

void WorkspaceActions::selectionHaptic() const {
    selectionHapticIfEnabled();
}

bool WorkspaceActions::isBlank(const QString& text) const {
    return text.trimmed().isEmpty();
}

void WorkspaceActions::logModelChange(int selectedModel) const {
    Console::print(QStringLiteral("Changed model to ") + ModelTypes::rawValue(static_cast<ModelType>(selectedModel)));
}
