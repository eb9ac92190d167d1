#pragma once

#include <QtQml/qqmlextensionplugin.h>

// The application's QML modules are static libraries: an executable that loads Main.qml includes
// this header in exactly one of its sources. The workspace imports the screen modules it shows.
Q_IMPORT_QML_PLUGIN(Penmoria_AppPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_MarkdownPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_WorkspacePlugin)
