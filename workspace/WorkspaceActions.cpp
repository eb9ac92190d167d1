#include "WorkspaceActions.h"

#include "AIModel.h"
#include "Console.h"
#include "Haptics.h"

void WorkspaceActions::selectionHaptic() const {
    selectionHapticIfEnabled();
}

bool WorkspaceActions::isBlank(const QString& text) const {
    return text.trimmed().isEmpty();
}

void WorkspaceActions::logModelChange(int selectedModel) const {
    Console::print(QStringLiteral("Changed model to ") + ModelTypes::rawValue(static_cast<ModelType>(selectedModel)));
}
