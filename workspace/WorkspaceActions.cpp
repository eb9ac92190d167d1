#include "WorkspaceActions.h"

#include "AIModel.h"
#include "Console.h"
#include "Haptics.h"

#include <QtQml/qqmlextensionplugin.h>

// The workspace's sheets show the history screens: every program that loads the workspace module
// loads theirs too.
Q_IMPORT_QML_PLUGIN(Penmoria_HistoryPlugin)

void WorkspaceActions::selectionHaptic() const {
    selectionHapticIfEnabled();
}

bool WorkspaceActions::isBlank(const QString& text) const {
    return text.trimmed().isEmpty();
}

void WorkspaceActions::logModelChange(int selectedModel) const {
    Console::print(QStringLiteral("Changed model to ") + ModelTypes::rawValue(static_cast<ModelType>(selectedModel)));
}
